// The page around the game: starts the WebAssembly program once the page is
// cross-origin isolated (the program's threads share memory), draws its
// frames on the canvas, passes keys to it (an on-screen keyboard's too),
// keeps its text in a log for screen readers, shows its message boxes and
// says when it has ended. The log is also the text view, the other way to
// see the game: its words as text that reflows, with a command field, a
// clock line and a Continue button. The program calls in through
// page_library.js.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const touchKeys = document.getElementById('touch-keys');
  const log = document.getElementById('log');
  const bar = document.getElementById('bar');
  const clockLine = document.getElementById('clock');
  const viewSwitch = document.getElementById('view-switch');
  const continueButton = document.getElementById('continue');
  const timeLeft = document.getElementById('time-left');
  const timeAnswer = document.getElementById('time-answer');
  const status = document.getElementById('status');
  const box = document.getElementById('box');
  const ended = document.getElementById('ended');

  let image = context.createImageData(canvas.width, canvas.height);
  let imageWords = new Uint32Array(image.data.buffer);  // the same pixels, 4 bytes each
  let running = false;     // the program has started and not ended
  let boxAnswer = null;    // while a message box is open: answers it
  let view = 'screen';     // 'screen' (the canvas) or 'text'
  // What the game waits for: 'none' before its first wait, 'key', 'command',
  // or 'busy' from an answer until the next wait.
  let waitingFor = 'none';
  const held = new Map();  // physical key -> the code sent when it went down

  const BUTTON_OK = 1, BUTTON_YES = 6, BUTTON_NO = 7;
  const CTRL = 1, SHIFT = 2, ALT = 4;
  const PAUSE_KEY = 100019, BREAK_KEY = 100318;  // key::pause, key::break_key

  // --- The canvas ----------------------------------------------------------

  // The frame's scale in device pixels, for an area of width x height device
  // pixels: a whole number where one fills at least 90 % of the limiting
  // side (every frame pixel the same square), else the exact fit drawn
  // nearest-neighbour, which keeps the font's edges hard. Below one device
  // pixel per frame pixel nearest-neighbour would drop whole rows and
  // columns of the font, so there the picture is smoothed instead.
  function frameScale(width, height, frameWidth, frameHeight) {
    const exact = Math.min(width / frameWidth, height / frameHeight);
    const whole = Math.floor(exact);
    if (whole >= 1 && whole >= 0.9 * exact) return { scale: whole, pixelated: true };
    return { scale: exact, pixelated: exact >= 1 };
  }

  // The area the canvas goes in, in CSS pixels: the visual viewport, which
  // is what shows (an on-screen keyboard shrinks it while the layout
  // stays), unless the player has zoomed in with a pinch to see the screen
  // larger; then the page as laid out, which the zoom magnifies.
  function screenArea() {
    const view = window.visualViewport;
    if (view && view.scale <= 1.001) {
      return { left: view.offsetLeft, top: view.offsetTop, width: view.width, height: view.height };
    }
    const page = document.documentElement;
    return { left: 0, top: 0, width: page.clientWidth, height: page.clientHeight };
  }

  // The canvas in the middle of its area, its size and place on whole
  // device pixels.
  function fitCanvas() {
    const area = screenArea();
    const ratio = window.devicePixelRatio || 1;
    const areaWidth = area.width * ratio, areaHeight = area.height * ratio;
    const fit = frameScale(areaWidth, areaHeight, canvas.width, canvas.height);
    const width = Math.min(Math.floor(canvas.width * fit.scale + 1e-6), Math.floor(areaWidth));
    const height = Math.min(Math.floor(canvas.height * fit.scale + 1e-6), Math.floor(areaHeight));
    const left = Math.floor((areaWidth - width) / 2), top = Math.floor((areaHeight - height) / 2);
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    canvas.style.left = area.left + left / ratio + 'px';
    canvas.style.top = area.top + top / ratio + 'px';
    canvas.classList.toggle('smooth', !fit.pixelated);
  }

  // A window moved to a screen of another pixel density gets no resize.
  function watchPixelRatio() {
    const query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    query.addEventListener('change', () => {
      fitCanvas();
      watchPixelRatio();
    }, { once: true });
  }

  // Rows [top, bottom) of the frame at word `from` of the program's memory.
  // Nothing is allocated per frame: ImageData cannot take a view of shared
  // memory, so the rows are copied word by word into the one image.
  function showFrame(heapWords, from, width, height, top, bottom) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
      imageWords = new Uint32Array(image.data.buffer);
      fitCanvas();
    }
    for (let i = top * width, j = from + i, end = bottom * width; i < end; ++i, ++j) imageWords[i] = heapWords[j];
    context.putImageData(image, 0, 0, 0, top, width, bottom - top);
    if (!status.hidden) {
      status.hidden = true;
      performance.mark('greyfallow-first-frame');
    }
  }

  // The text view draws no frames: its first text ends the loading notice.
  function firstText() {
    if (status.hidden || view !== 'text') return;
    status.hidden = true;
    performance.mark('greyfallow-first-text');
  }

  // Where the browser lets the page wait on shared memory without blocking
  // (Atomics.waitAsync), it waits on the program's frame handover itself:
  // a new frame then costs this thread a wake-up and the copy. Elsewhere
  // the program hands each frame over with a call (page_library.js).
  let handover = -1;  // word index of the handover record, once waited on

  function waitForFrames() {
    if (typeof Atomics.waitAsync !== 'function') return;
    handover = Module._web_wait_for_frames() >> 2;
    awaitFrame();
  }

  function awaitFrame() {
    const wait = Atomics.waitAsync(Module.HEAP32, handover, 0);
    if (wait.async) wait.value.then(takeFrame);
    else takeFrame();
  }

  // The record's words: in_page, rgba, width, height, top, bottom.
  function takeFrame() {
    if (!running) return;
    const words = Module.HEAP32;
    if (Atomics.load(words, handover) === 1) {
      showFrame(Module.HEAPU32, words[handover + 1] >> 2, words[handover + 2], words[handover + 3],
        words[handover + 4], words[handover + 5]);
      Module._web_frame_shown();
    }
    awaitFrame();
  }

  // A hidden page (a background tab, a minimised window) is sent no frames,
  // and neither is the text view; shown again, the canvas gets the newest.
  function tellVisibility() {
    if (!running) return;
    Module._web_page_visible(document.visibilityState === 'hidden' ? 0 : 1);
    Module._web_text_view(view === 'text' ? 1 : 0);
  }

  // --- Keys ----------------------------------------------------------------

  function modifiers(event) {
    return (event.ctrlKey ? CTRL : 0) | (event.shiftKey ? SHIFT : 0) | (event.altKey ? ALT : 0);
  }

  function lockStates(event) {
    if (!event.getModifierState) return;
    const bits = (event.getModifierState('CapsLock') ? 1 : 0) |
      (event.getModifierState('NumLock') ? 2 : 0) | (event.getModifierState('ScrollLock') ? 4 : 0);
    Module._web_lock_states(bits);
  }

  function keyCode(key, code, mods) {
    return Module.ccall('web_key_code', 'number', ['string', 'string', 'number'], [key, code, mods]);
  }

  // Key events the program's ring had no room for, oldest first (code and
  // down, two entries each). A paste is a key for every letter, far more
  // than the ring holds at once; what it cannot take waits here and goes
  // in as the front end empties the ring, in the order typed. The timer
  // runs only while something waits.
  let keysWaiting = [];
  let keysFed = 0;        // entries of keysWaiting already in the ring
  let feedTimer = 0;
  const FEED_RETRY_MS = 50;

  function feedKeys() {
    feedTimer = 0;
    if (!running) {
      keysWaiting = [];
      keysFed = 0;
      return;
    }
    while (keysFed < keysWaiting.length &&
           Module._web_key_event(keysWaiting[keysFed], keysWaiting[keysFed + 1]) !== 0) keysFed += 2;
    if (keysFed < keysWaiting.length) {
      feedTimer = setTimeout(feedKeys, FEED_RETRY_MS);
    } else {
      keysWaiting = [];
      keysFed = 0;
    }
  }

  function sendKey(code, down) {
    keysWaiting.push(code, down ? 1 : 0);
    if (feedTimer === 0) feedKeys();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  // Keys go to the game while the focus is on the canvas or on the page as
  // a whole, and on the touch field for keys that do not edit its text. A
  // control of the page's own (the "Time left" control) keeps its keys:
  // Enter and Space press it, Tab moves on.
  function forTheGame(event) {
    const focus = document.activeElement;
    // The text view is a page of controls and text: Tab moves between them.
    if (view === 'text' && event.key === 'Tab') return false;
    if (focus === touchKeys) return !editsTheField(event);
    // The Continue button takes Enter and Space as a press; any other key
    // answers the key wait itself.
    if (focus === continueButton) return !['Enter', ' '].includes(event.key);
    return focus === canvas || focus === null || focus === document.body || focus === document.documentElement;
  }

  function onKeyDown(event) {
    if (!running) return;
    if (boxAnswer) {
      boxKey(event);
      return;
    }
    if (!forTheGame(event)) return;
    lockStates(event);
    const code = keyCode(event.key, event.code, modifiers(event));
    if (code === 0) return;
    // Everything the game takes is the game's: Backspace, Tab, F1-F12 and
    // the Ctrl+letters the browser lets a page have.
    event.preventDefault();
    if (event.altKey && event.key === 'Enter' && !event.repeat) toggleFullScreen();
    held.set(event.code || event.key, code);
    if (document.activeElement !== touchKeys) keepLineInField(event);
    // Enter from the keyboard ends the command as the field's would: what
    // the field holds next waits for the next command input.
    if (code === 13 && !event.altKey) gameWaits = '';
    sendKey(code, true);
  }

  // A release is named as the window names it: by the key and the
  // modifiers at the time of the release (Shift let go first turns the
  // release of B into that of b). Pause and Break are the exception: the
  // code it went down with, as the desktop's key watcher does.
  function onKeyUp(event) {
    if (!running) return;
    const id = event.code || event.key;
    if (!held.has(id)) return;
    const pressed = held.get(id);
    event.preventDefault();
    held.delete(id);
    const named = pressed === PAUSE_KEY || pressed === BREAK_KEY ? 0 :
      keyCode(event.key, event.code, modifiers(event));
    sendKey(named || pressed, false);
  }

  // Keys let go while the page had no focus never reach it.
  function releaseAll() {
    if (!running) return;
    for (const code of held.values()) sendKey(code, false);
    held.clear();
  }

  // --- The on-screen keyboard ---------------------------------------------

  // A tap brings up the on-screen keyboard: it types into a hidden field,
  // whose input becomes key presses. The touch's own mouse events would
  // give the focus back to the canvas, so they are called off.
  function onTouchDown(event) {
    if (event.pointerType === 'touch') event.preventDefault();
  }

  function onTap(event) {
    if (event.pointerType === 'touch' && running) touchKeys.focus();
  }

  // A key the page types itself: a press and no release. The command
  // input takes one key event a pass, 30 a second, so a release would only
  // cost it a pass (a paste of 1,000 letters: 67 s instead of 33 s), and
  // nothing the game reads waits for one.
  function tapKey(code) {
    if (code !== 0) sendKey(code, true);
  }

  // The field is the player's view of the command line. The game takes only
  // letters and spaces at a command (page_field.js), so the line it is sent
  // is worked out from the field's text, and each change of the field sends
  // the keys from the line the game has to the new one: a keyboard with
  // suggestions, which rewrites the whole word as it is composed or
  // corrected, types every letter once, and the two agree whatever is typed,
  // pasted or deleted. Characters the game does not take stay in the field
  // as typed and do not count: the Backspace that erases one erases nothing
  // in the game, as the player meant. (Taken out of the field at once, they
  // would leave that Backspace to erase a letter.)
  //
  // The field types only while the game waits for a command. The game
  // throws away keys that came before its command input, and one that began
  // with keys already queued would be announced only once they were read;
  // so what is typed before (while a reply shows, or while a long line is
  // still being read) waits in the field and becomes the line when the game
  // asks for one. At a key wait any change of the field answers it, and
  // what was typed is used up, as the game uses up the key.
  let gameWaits = '';     // 'command' or 'key' as the game last said; '' once answered
  let lineSent = '';      // the game's line as the field has typed it
  let composing = false;
  // While the keyboard composes, the field's value is left alone: its first
  // characters that no longer count (they answered a key wait, or came
  // before one or before Enter) go once the composition ends.
  let fieldSpent = 0;

  function clearField() {
    lineSent = '';
    if (composing) {
      fieldSpent = touchKeys.value.length;
    } else {
      touchKeys.value = '';
      fieldSpent = 0;
    }
  }

  // Any key answers a key wait: the first character typed (Space for one
  // that has no key, such as an emoji), Enter for a line break.
  function answerKeyWait(text) {
    const first = [...text][0];
    tapKey(/[\r\n]/.test(first) ? 13 : keyCode(first, '', 0) || 32);
    gameWaits = '';
    clearField();
  }

  // Enter anywhere in the field enters the whole line, as at a prompt.
  function typeLine(text) {
    const line = PageField.commandLine(text);
    for (const code of PageField.lineKeys(lineSent, line)) tapKey(code);
    lineSent = line;
    if (!/[\r\n]/.test(text)) return;
    tapKey(13);
    gameWaits = '';
    clearField();
  }

  // A message box holds the field's changes until it is answered; the next
  // change after it sends them all.
  function fieldChanged() {
    if (!running) {
      clearField();
      return;
    }
    if (boxAnswer) return;
    const text = touchKeys.value.slice(fieldSpent);
    if (gameWaits === 'key' && text !== '') answerKeyWait(text);
    else if (gameWaits === 'command') typeLine(text);
  }

  function compositionEnded() {
    composing = false;
    if (fieldSpent > 0) {
      touchKeys.value = touchKeys.value.slice(fieldSpent);
      fieldSpent = 0;
    }
    fieldChanged();
  }

  // A line typed with the keys on the screen (or on the text view's text) is
  // kept in the field too, so that a switch of views in the middle of a
  // command shows it there, and the field's later edits start from it.
  function keepLineInField(event) {
    if (gameWaits !== 'command' || event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.key === 'Enter') {
      clearField();
      return;
    }
    let text = touchKeys.value;
    if (event.key === 'Backspace') {
      // The game's last letter goes, with whatever it did not take after it.
      const chars = [...text];
      while (chars.length > 0 && PageField.commandLine(chars.pop()) === '');
      text = chars.join('');
    } else if ([...event.key].length === 1) {
      text += event.key;
    } else {
      return;
    }
    touchKeys.value = text;
    lineSent = PageField.commandLine(text);
  }

  // The keys that the field edits itself, and whose effect its input event
  // then passes on. A Backspace in an empty field changes nothing there, so
  // it goes to the game as a key.
  function editsTheField(event) {
    if (event.isComposing || event.keyCode === 229) return true;
    if (event.ctrlKey || event.altKey || event.metaKey) return false;
    if (event.key === 'Backspace') return touchKeys.value !== '';
    return event.key === 'Enter' || [...event.key].length === 1;
  }

  // --- The log, which is also the text view --------------------------------

  // The game's text for a screen reader, as the plain stream writes it: each
  // piece appended once, top to bottom, each line a paragraph; the empty
  // lines that part blocks on the screen are left out. The prompt "> "
  // stands on a line of its own, as in the plain stream whose commands are
  // not typed at a terminal. The command, once entered, is added after its
  // prompt for the eye only: a reader has heard it typed, and the log is a
  // live region, which would say it again.
  let lastPrompt = null;  // the paragraph of the prompt whose command is to come

  function appendLines(text) {
    const piece = document.createElement('div');
    let paragraph = null;
    let gap = true;  // the lines that follow stood apart from those above
    for (const line of text.split('\n')) {
      if (line.trim() === '') {
        paragraph = null;
        gap = true;
        continue;
      }
      // A line that goes on with a small letter goes on with the sentence
      // that the line above broke off to fit the screen: the two share a
      // paragraph, which the text view reflows as one. Each line stays a
      // text of its own, as the plain stream's lines are.
      if (paragraph && /^\p{Ll}/u.test(line)) {
        paragraph.lastChild.appendData(' ');
        paragraph.appendChild(document.createTextNode(line));
        continue;
      }
      paragraph = document.createElement('p');
      paragraph.textContent = line;
      // Each prompt, with the command after it, opens a turn.
      if (gap || line.startsWith('>')) paragraph.className = 'apart';
      gap = false;
      piece.appendChild(paragraph);
    }
    if (!piece.firstChild) return null;
    log.appendChild(piece);
    showNewText(piece);
    return piece;
  }

  function logText(text) {
    firstText();
    promptEnded();
    const piece = appendLines(text);
    if (piece && text.endsWith('> ')) lastPrompt = piece.lastChild;
  }

  function logCommand(text) {
    promptEnded();
    if (!lastPrompt) return;
    const command = document.createElement('span');
    command.className = 'command';
    command.setAttribute('aria-hidden', 'true');
    command.textContent = text;
    lastPrompt.appendChild(command);
    lastPrompt = null;
  }

  // The text view keeps the newest text in sight: scrolled to the end,
  // unless that would take the start of the new piece (and the line before
  // it, the command it answers) out of sight above.
  function showNewText(piece) {
    if (view !== 'text' || !piece) return;
    const page = document.scrollingElement || document.documentElement;
    const end = page.scrollHeight - page.clientHeight;
    const before = piece.previousElementSibling ? piece.previousElementSibling.lastElementChild : null;
    const start = (before || piece).getBoundingClientRect().top + window.scrollY;
    window.scrollTo(0, Math.max(0, Math.min(end, start - 8)));
  }

  function scrollToEnd() {
    const page = document.scrollingElement || document.documentElement;
    window.scrollTo(0, page.scrollHeight);
  }

  // --- Waits: the command field, Continue and the clock line ---------------

  // The game waits for a command (true) or a key (false). Its command input
  // starts with an empty line, and what was typed into the field meanwhile
  // becomes it; what was typed before a key wait is thrown away, as the
  // game throws the keys away. The text view brings its command field or
  // its Continue button into focus, unless the player is at another of the
  // page's controls.
  function playerWaits(command) {
    lineSent = '';
    gameWaits = command ? 'command' : 'key';
    if (command) fieldChanged();
    else clearField();
    waitingFor = gameWaits;
    bar.dataset.wait = waitingFor;
    continueButton.hidden = command;
    clockLine.hidden = true;
    if (view !== 'text') return;
    if (command) Module._web_clock_wanted();
    if (focusIsOnTheGame()) focusTheGame();
  }

  // The game's wait has ended: new text, or the command came back.
  function promptEnded() {
    if (waitingFor === 'command') waitingFor = 'busy';
    clockLine.hidden = true;
  }

  function focusIsOnTheGame() {
    const focus = document.activeElement;
    return focus === null || focus === document.body || focus === document.documentElement ||
      focus === canvas || focus === touchKeys || focus === continueButton;
  }

  // Where the game's keys go in the view that shows: the canvas, or the
  // text view's command field (on a phone, focusing it opens the on-screen
  // keyboard) or Continue button.
  function focusTheGame() {
    if (view === 'screen') canvas.focus();
    else if (waitingFor === 'key') continueButton.focus();
    else touchKeys.focus({ preventScroll: true });
  }

  // A tap, Enter or Space on Continue answers the key wait, with Enter as
  // the plain stream's player does.
  function pressContinue() {
    if (!running || boxAnswer || gameWaits !== 'key') return;
    waitingFor = 'busy';
    answerKeyWait('\n');
  }

  // The time left, in the text view's clock line: not a live region, so
  // that it is never read out by itself; the program sends it once a
  // second while the game waits at a command input.
  function showClockLine(text) {
    if (waitingFor !== 'command' || view !== 'text') return;
    clockLine.textContent = text;
    clockLine.hidden = false;
  }

  function askTimeLeft() {
    if (running) Module._web_time_left_asked();
  }

  function showTimeLeft(text) {
    timeAnswer.textContent = text;
    appendLines(text + '\n');
  }

  // --- The two views --------------------------------------------------------

  const VIEW_KEY = 'greyfallow-view';

  // A link's ?view=text or ?view=screen, else the player's last choice, else
  // the text view where the screen would draw its characters narrower than
  // 6 CSS pixels (a phone held upright), and the screen elsewhere.
  function firstView() {
    const asked = new URLSearchParams(window.location.search).get('view');
    if (asked === 'text' || asked === 'screen') return asked;
    try {
      const chosen = window.localStorage.getItem(VIEW_KEY);
      if (chosen === 'text' || chosen === 'screen') return chosen;
    } catch (error) {
      // Storage refused (a private window's settings): no memory of a choice.
    }
    const page = document.documentElement;
    const ratio = window.devicePixelRatio || 1;
    const fit = frameScale(page.clientWidth * ratio, page.clientHeight * ratio, 640, 400);
    return 8 * fit.scale / ratio < 6 ? 'text' : 'screen';
  }

  function showView(name) {
    view = name;
    const text = name === 'text';
    document.documentElement.classList.toggle('text-view', text);
    viewSwitch.textContent = text ? 'Screen view' : 'Text view';
    touchKeys.tabIndex = text ? 0 : -1;
    clockLine.hidden = true;
    if (text) {
      fitBar();
      scrollToEnd();
    } else {
      window.scrollTo(0, 0);
      fitCanvas();
    }
    tellVisibility();
    if (running && text && waitingFor === 'command') Module._web_clock_wanted();
  }

  function switchView() {
    const next = view === 'text' ? 'screen' : 'text';
    try {
      window.localStorage.setItem(VIEW_KEY, next);
    } catch (error) {
      // Kept for this visit only.
    }
    showView(next);
    if (running) focusTheGame();
  }

  // The bar's height, which the log leaves free below its end, and the part
  // of the page an on-screen keyboard covers where the browser does not
  // shrink the page for it.
  function fitBar() {
    const style = document.documentElement.style;
    const viewport = window.visualViewport;
    const covered = viewport && viewport.scale <= 1.001 ?
      window.innerHeight - viewport.height - viewport.offsetTop : 0;
    style.setProperty('--keyboard', Math.max(0, covered) + 'px');
    style.setProperty('--bar', bar.offsetHeight + 'px');
  }

  function fitPage() {
    if (view === 'text') fitBar();
    else fitCanvas();
  }

  // --- Message boxes -------------------------------------------------------

  function boxKey(event) {
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    const yesNo = boxAnswer.yesNo;
    let button = 0;
    if (yesNo && (key === 'y' || key === 'Enter')) button = BUTTON_YES;
    else if (yesNo && (key === 'n' || key === 'Escape')) button = BUTTON_NO;
    else if (!yesNo && ['Enter', 'Escape', ' ', 'o'].includes(key)) button = BUTTON_OK;
    // Ctrl+Break ends the program while a box is up, too.
    const breakCode = keyCode(event.key, event.code, modifiers(event));
    if (button === 0 && breakCode !== BREAK_KEY) return;
    event.preventDefault();
    if (button !== 0) answerBox(button);
    else tapKey(breakCode);
  }

  function answerBox(button) {
    if (!boxAnswer) return;
    const answer = boxAnswer.answer;
    boxAnswer = null;
    box.close();
    focusTheGame();
    answer(button);
  }

  function showBox(caption, text, yesNo, answer) {
    document.getElementById('box-caption').textContent = caption;
    document.getElementById('box-text').textContent = text;
    const buttons = document.getElementById('box-buttons');
    buttons.textContent = '';
    const choices = yesNo ? [['Yes', BUTTON_YES], ['No', BUTTON_NO]] : [['OK', BUTTON_OK]];
    for (const [label, value] of choices) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.addEventListener('click', () => answerBox(value));
      buttons.appendChild(button);
    }
    releaseAll();
    boxAnswer = { yesNo, answer };
    box.showModal();
  }

  function closeBox() {
    boxAnswer = null;
    if (box.open) box.close();
  }

  // --- The end -------------------------------------------------------------

  function gameEnded(code) {
    running = false;
    waitingFor = 'none';
    bar.dataset.wait = waitingFor;
    continueButton.hidden = true;
    clockLine.hidden = true;
    closeBox();
    status.hidden = true;
    ended.querySelector('p').textContent =
      code === 0 ? 'The game has ended.' : 'The game has ended (exit code ' + code + ').';
    ended.hidden = false;
    document.getElementById('again').focus();
  }

  // --- Start ---------------------------------------------------------------

  // Without cross-origin isolation there is no shared memory. A host that
  // cannot send the two headers gets them from our service worker: the
  // page registers it and loads itself once more through it.
  function isolateThenStart() {
    if (window.crossOriginIsolated) {
      sessionStorage.removeItem('greyfallow-isolating');
      start();
      return;
    }
    const tried = sessionStorage.getItem('greyfallow-isolating');
    if (!('serviceWorker' in navigator) || !window.isSecureContext || tried) {
      status.textContent = 'This browser cannot run Greyfallow here: the page is not cross-origin ' +
        'isolated (serve it over HTTPS or from localhost, with service workers allowed).';
      return;
    }
    sessionStorage.setItem('greyfallow-isolating', '1');
    navigator.serviceWorker.register('sw.js')
      .then(() => navigator.serviceWorker.ready)
      .then(() => window.location.reload())
      .catch((error) => { status.textContent = 'Greyfallow could not start: ' + error; });
  }

  function start() {
    window.Module = {
      canvas: canvas,
      arguments: new URLSearchParams(window.location.search).getAll('arg'),
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      onRuntimeInitialized: () => {
        running = true;
        tellVisibility();
        waitForFrames();
        focusTheGame();
      },
      // The program's end reaches the page through pageGameEnded; the
      // runtime's own way out would throw its exit status at the page.
      quit: () => {},
      pageShowFrame: showFrame,
      pageSetTitle: (title) => { document.title = title; },
      pageShowBox: showBox,
      pageCloseBox: closeBox,
      pageGameEnded: gameEnded,
      pageLogText: logText,
      pageLogCommand: logCommand,
      pagePlayerWaits: playerWaits,
      pageTimeLeft: showTimeLeft,
      pageClockLine: showClockLine,
    };
    const script = document.createElement('script');
    script.src = 'greyfallow.js';
    script.onerror = () => { status.textContent = 'Greyfallow could not be loaded.'; };
    document.body.appendChild(script);
  }

  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('keyup', onKeyUp, true);
  window.addEventListener('blur', releaseAll);
  window.addEventListener('resize', fitPage);
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', fitPage);
    window.visualViewport.addEventListener('scroll', fitPage);
  }
  document.addEventListener('fullscreenchange', fitPage);
  if (window.ResizeObserver) new ResizeObserver(fitPage).observe(bar);
  watchPixelRatio();
  document.addEventListener('visibilitychange', tellVisibility);
  canvas.addEventListener('pointerdown', onTouchDown);
  canvas.addEventListener('pointerup', onTap);
  touchKeys.addEventListener('input', fieldChanged);
  touchKeys.addEventListener('compositionstart', () => { composing = true; });
  touchKeys.addEventListener('compositionend', compositionEnded);
  timeLeft.addEventListener('click', askTimeLeft);
  viewSwitch.addEventListener('click', switchView);
  continueButton.addEventListener('click', pressContinue);
  box.addEventListener('cancel', (event) => { event.preventDefault(); answerBox(BUTTON_NO); });
  document.getElementById('again').addEventListener('click', () => window.location.reload());
  showView(firstView());
  isolateThenStart();
})();
