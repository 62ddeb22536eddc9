#include "frontends/plain/line_editor.h"

#include <histedit.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "frontends/plain/editor_keys.h"
#include "frontends/plain/input_text.h"

namespace {

// Bound to the editor's redisplay, which clears the rows the line takes
// and draws it again. No key reaches the editor as this character
// (EditorKeys leaves Ctrl+_ out), so only hide() and show() send it.
constexpr wchar_t redisplay_key = 0x1F;
constexpr int history_size = 500;

bool utf8_codeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The editor reads and writes characters in the locale's encoding; the
// plain stream is UTF-8 whatever the locale says, so the editor must be too.
bool use_utf8_characters() {
  std::setlocale(LC_CTYPE, "");
  if (!utf8_codeset()) std::setlocale(LC_CTYPE, "C.UTF-8");
  return utf8_codeset();
}

}  // namespace

struct LineEditor::Library {
  EditLine* editor = nullptr;
  History* history = nullptr;
  FILE* output = nullptr;
  std::string prompt;  // what the prompt callback hands the editor
  std::wstring keys;   // what the editor reads next; it never waits for more

  static Library& of(EditLine* editor) {
    void* self = nullptr;
    el_get(editor, EL_CLIENTDATA, &self);
    return *static_cast<Library*>(self);
  }
  static char* prompt_text(EditLine* editor) { return of(editor).prompt.data(); }
  // Nothing left to read is the end of the keys, not a wait: a command
  // that wanted another key is dropped instead.
  static int read_key(EditLine* editor, wchar_t* key) {
    std::wstring& keys = of(editor).keys;
    if (keys.empty()) return 0;
    *key = keys.front();
    keys.erase(0, 1);
    return 1;
  }
};

LineEditor::LineEditor() = default;

LineEditor::~LineEditor() {
  if (!library_) return;
  el_end(library_->editor);
  history_end(library_->history);
}

bool LineEditor::open(FILE* input, FILE* output) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return false;
  if (!use_utf8_characters()) return false;
  auto library = std::make_unique<Library>();
  library->output = output;
  EditLine* e = el_init("greyfallow", input, output, stderr);
  if (e == nullptr) return false;
  library->editor = e;
  el_set(e, EL_CLIENTDATA, library.get());
  // Emacs keys, whatever ~/.editrc says: the keys EditorKeys makes are
  // emacs's. Signals stay ours (the editor would pass them on to the whole
  // process group).
  el_set(e, EL_EDITOR, "emacs");
  el_set(e, EL_SIGNAL, 0);
  el_set(e, EL_PROMPT, &Library::prompt_text);
  el_set(e, EL_GETCFN, &Library::read_key);
  el_set(e, EL_BIND, "^_", "ed-redisplay", nullptr);
  int edit_mode = 0;
  if (el_get(e, EL_EDITMODE, &edit_mode) != 0 || edit_mode == 0) {
    el_end(e);
    return false;
  }
  library->history = history_init();
  HistEvent event;
  history(library->history, &event, H_SETSIZE, history_size);
  history(library->history, &event, H_SETUNIQUE, 1);
  el_set(e, EL_HIST, history, library->history);
  library_ = std::move(library);
  return true;
}

// Each call reads one command's keys; a key is one command, or a few
// characters that make one.
void LineEditor::run(const std::wstring& keys) {
  library_->keys = keys;
  while (!library_->keys.empty()) {
    const size_t before = library_->keys.size();
    int count = 0;
    el_wgets(library_->editor, &count);
    const LineInfoW* line = el_wline(library_->editor);
    if (line->lastchar > line->buffer && line->lastchar[-1] == L'\n') break;
    if (library_->keys.size() == before) break;
  }
  library_->keys.clear();
  std::fflush(library_->output);
}

void LineEditor::redisplay() { run(std::wstring(1, redisplay_key)); }

void LineEditor::begin(const std::string& prompt, const std::wstring& typed, size_t cursor) {
  prompt_ = prompt;
  library_->prompt = prompt;
  // Prepares the terminal, forgets the last line and writes the prompt.
  el_set(library_->editor, EL_UNBUFFERED, 1);
  editing_ = true;
  if (typed.empty()) return;
  el_winsertstr(library_->editor, typed.c_str());
  if (cursor < typed.size()) el_cursor(library_->editor, static_cast<int>(cursor) - static_cast<int>(typed.size()));
  redisplay();
}

LineEditor::Outcome LineEditor::take(const std::wstring& key) {
  EditLine* e = library_->editor;
  if (key.size() == 1 && key[0] == editor_key::end_of_input) {
    const LineInfoW* line = el_wline(e);
    if (line->lastchar == line->buffer) return Outcome::end;
  }
  run(key);
  const LineInfoW* line = el_wline(e);
  if (line->lastchar > line->buffer && line->lastchar[-1] == L'\n') {
    line_.assign(line->buffer, line->lastchar - 1);
    el_set(e, EL_UNBUFFERED, 0);
    editing_ = false;
    return Outcome::line;
  }
  return Outcome::editing;
}

void LineEditor::end(bool end_row) {
  if (!editing_) return;
  if (end_row) {
    run(std::wstring(1, editor_key::line_end));
    std::fputs("\n", library_->output);
  }
  el_set(library_->editor, EL_UNBUFFERED, 0);
  std::fflush(library_->output);
  editing_ = false;
}

std::wstring LineEditor::typed() const {
  const LineInfoW* line = el_wline(library_->editor);
  return std::wstring(line->buffer, line->lastchar);
}

size_t LineEditor::cursor() const {
  const LineInfoW* line = el_wline(library_->editor);
  return static_cast<size_t>(line->cursor - line->buffer);
}

void LineEditor::hide() {
  if (!editing_) return;
  EditLine* e = library_->editor;
  hidden_ = typed();
  hidden_cursor_ = cursor();
  hidden_prompt_ = prompt_;
  el_cursor(e, static_cast<int>(hidden_.size() - hidden_cursor_));
  el_deletestr(e, static_cast<int>(hidden_.size()));
  library_->prompt.clear();
  redisplay();
}

void LineEditor::show() {
  if (!editing_) return;
  EditLine* e = library_->editor;
  library_->prompt = hidden_prompt_;
  if (!hidden_.empty()) {
    el_winsertstr(e, hidden_.c_str());
    el_cursor(e, static_cast<int>(hidden_cursor_) - static_cast<int>(hidden_.size()));
  }
  hidden_.clear();
  redisplay();
}

void LineEditor::resized() {
  el_resize(library_->editor);
  if (editing_) redisplay();
}

void LineEditor::remember(const std::wstring& line) {
  HistEvent event;
  history(library_->history, &event, H_ENTER, utf8_of(line).c_str());
}
