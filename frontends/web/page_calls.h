#pragma once
// What the front end asks of the page. Each is a JavaScript function of
// page_library.js that runs on the browser's main thread, where the page's
// document lives; a call from another thread is handed over to it, "async"
// ones without waiting for it (their arguments must stay valid until the
// page has taken them), "sync" ones waiting until it returns.
#include <cstdint>

extern "C" {
// async. Copies rows [top, bottom) of `rgba` (the whole frame, 4-byte
// aligned) into the canvas, then calls web_frame_shown. Only for a page
// that cannot wait on the frame handover itself (no Atomics.waitAsync).
void page_show_frame(const uint8_t* rgba, int32_t width, int32_t height, int32_t top, int32_t bottom);
// sync. The page's title.
void page_set_title(const char* utf8);
// sync. Opens the message box; its answer comes back through web_box_answer.
void page_show_box(const char* caption_utf8, const char* text_utf8, int32_t yes_no);
// async. Closes the message box unanswered.
void page_close_box();
// sync. The program has ended with `code`; the page says so.
void page_game_ended(int32_t code);
// async. Ends every worker of the program, the caller's too.
void page_end_threads();
// async. Appends text of the transcript stream (UTF-8, lines ending in
// '\n', or the prompt "> ") to the page's log; the page frees `utf8`,
// which must come from malloc.
void page_log_text(char* utf8);
// async. The command entered at the last prompt, as the game echoed it,
// for the page to show after that prompt; the page frees `utf8`, which must
// come from malloc.
void page_log_command(char* utf8);
// async. The game has begun to wait for the player: for a command (1) or a
// key (0).
void page_player_waits(int32_t command);
// async. The answer to the page's "Time left" control ("28:41 left"); the
// page frees `utf8`, which must come from malloc.
void page_time_left(char* utf8);
// async. The clock line of the page's text view ("28:41 left"), sent while
// that view shows and the game waits at a command input, once the time
// left reads otherwise; the page frees `utf8`, which must come from malloc.
void page_clock_line(char* utf8);
}
