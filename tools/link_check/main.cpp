// The whole of one layer library is linked into this program together with
// the layers it declares below it; the link itself is the check, and the
// program never runs.
int main() { return 0; }
