// The front end's calls into the page (see page_calls.h). Each runs on the
// browser's main thread and hands over to the page's own script (page.js),
// which owns the canvas, the dialog and the end notice.
mergeInto(LibraryManager.library, {
  page_show_frame__proxy: 'async',
  page_show_frame__sig: 'viiiii',
  page_show_frame: function (rgba, width, height, top, bottom) {
    Module['pageShowFrame'](HEAPU32, rgba >> 2, width, height, top, bottom);
    _web_frame_shown();
  },

  page_set_title__proxy: 'sync',
  page_set_title__sig: 'vi',
  page_set_title: function (title) {
    Module['pageSetTitle'](UTF8ToString(title));
  },

  page_show_box__proxy: 'sync',
  page_show_box__sig: 'viii',
  page_show_box: function (caption, text, yesNo) {
    Module['pageShowBox'](UTF8ToString(caption), UTF8ToString(text), yesNo !== 0, _web_box_answer);
  },

  page_close_box__proxy: 'async',
  page_close_box__sig: 'v',
  page_close_box: function () {
    Module['pageCloseBox']();
  },

  page_game_ended__proxy: 'sync',
  page_game_ended__sig: 'vi',
  page_game_ended: function (code) {
    Module['pageGameEnded'](code);
  },

  page_log_text__proxy: 'async',
  page_log_text__sig: 'vi',
  page_log_text: function (utf8) {
    const text = UTF8ToString(utf8);
    _free(utf8);
    Module['pageLogText'](text);
  },

  page_log_command__proxy: 'async',
  page_log_command__sig: 'vi',
  page_log_command: function (utf8) {
    const text = UTF8ToString(utf8);
    _free(utf8);
    Module['pageLogCommand'](text);
  },

  page_player_waits__proxy: 'async',
  page_player_waits__sig: 'vi',
  page_player_waits: function (command) {
    Module['pagePlayerWaits'](command !== 0);
  },

  page_time_left__proxy: 'async',
  page_time_left__sig: 'vi',
  page_time_left: function (utf8) {
    const text = UTF8ToString(utf8);
    _free(utf8);
    Module['pageTimeLeft'](text);
  },

  page_clock_line__proxy: 'async',
  page_clock_line__sig: 'vi',
  page_clock_line: function (utf8) {
    const text = UTF8ToString(utf8);
    _free(utf8);
    Module['pageClockLine'](text);
  },

  page_end_threads__proxy: 'async',
  page_end_threads__sig: 'v',
  page_end_threads: function () {
    PThread.terminateAllThreads();
  },
});
