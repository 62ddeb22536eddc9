#pragma once
// A line editor on the terminal (libedit), driven one key at a time: it
// never reads the terminal and never waits, so that its caller can wait
// for keys and for other work at once, and write text between two keys.
// Calls must not overlap (the caller holds the terminal while it makes
// them); any thread may make them.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

class LineEditor {
 public:
  LineEditor();
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Sets the editor up on a terminal; false when it cannot be (then
  // nothing has changed).
  bool open(FILE* input, FILE* output);

  // Starts a line: the terminal in the editor's modes, `prompt` written,
  // then `typed` with the cursor `cursor` characters into it.
  void begin(const std::string& prompt, const std::wstring& typed = {}, size_t cursor = std::wstring::npos);
  enum class Outcome { editing, line, end };
  // One key, as EditorKeys made it. `line` once Enter ended the line (the
  // editor has ended it on the screen; line() has it), `end` for Ctrl+D on
  // an empty line.
  Outcome take(const std::wstring& key);
  const std::wstring& line() const { return line_; }
  // Stops editing: the terminal back in its own modes. The line stays on
  // the screen as it is; with `end_row` the cursor goes past its end to
  // the start of the next row first.
  void end(bool end_row);

  // The line being edited, its prompt and where the cursor is in it.
  std::string prompt() const { return prompt_; }
  std::wstring typed() const;
  size_t cursor() const;
  // Takes the line and its prompt off the screen, the cursor left where
  // the prompt began: text written next takes its place. show() then
  // draws them again from wherever the cursor is (after that text).
  void hide();
  void show();
  // The terminal's size changed: the line drawn again for it.
  void resized();

  // A line for the history (Up and Down bring it back).
  void remember(const std::wstring& line);

 private:
  struct Library;  // libedit's state, known only to the source file
  void run(const std::wstring& keys);
  void redisplay();

  std::unique_ptr<Library> library_;
  std::string prompt_;
  std::wstring line_;
  std::wstring hidden_;  // the line while hide() keeps it off the screen
  size_t hidden_cursor_ = 0;
  std::string hidden_prompt_;
  bool editing_ = false;
};
