// The page around the game: starts the WebAssembly program once the page is
// cross-origin isolated (the program's threads share memory), draws its
// frames on the canvas, passes keys to it, shows its message boxes and says
// when it has ended. The program calls in through page_library.js.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const touchKeys = document.getElementById('touch-keys');
  const status = document.getElementById('status');
  const box = document.getElementById('box');
  const ended = document.getElementById('ended');

  let image = context.createImageData(canvas.width, canvas.height);
  let running = false;     // the program has started and not ended
  let boxAnswer = null;    // while a message box is open: answers it
  const held = new Map();  // physical key -> the code sent when it went down

  const BUTTON_OK = 1, BUTTON_YES = 6, BUTTON_NO = 7;
  const CTRL = 1, SHIFT = 2, ALT = 4;
  const PAUSE_KEY = 100019, BREAK_KEY = 100318;  // key::pause, key::break_key

  // --- The canvas ----------------------------------------------------------

  // Whole-number scaling in device pixels, so that every frame pixel covers
  // the same square of screen pixels.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(
      window.innerWidth * ratio / canvas.width, window.innerHeight * ratio / canvas.height)));
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
  }

  function showFrame(heap, rgba, width, height, top, bottom) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
      fitCanvas();
    }
    const start = top * width * 4, end = bottom * width * 4;
    // ImageData cannot take a view of shared memory; this copies.
    image.data.set(heap.subarray(rgba + start, rgba + end), start);
    context.putImageData(image, 0, 0, 0, top, width, bottom - top);
    if (!status.hidden) {
      status.hidden = true;
      performance.mark('greyfallow-first-frame');
    }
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

  function sendKey(code, down) {
    Module._web_key_event(code, down ? 1 : 0);
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  function onKeyDown(event) {
    if (!running) return;
    if (boxAnswer) {
      boxKey(event);
      return;
    }
    lockStates(event);
    const code = keyCode(event.key, event.code, modifiers(event));
    if (code === 0) return;
    // Everything the game takes is the game's: Backspace, Tab, F1-F12 and
    // the Ctrl+letters the browser lets a page have.
    event.preventDefault();
    if (event.altKey && event.key === 'Enter' && !event.repeat) toggleFullScreen();
    held.set(event.code || event.key, code);
    sendKey(code, true);
  }

  // A release is named as the window names it: by the key and the
  // modifiers at the time of the release (Shift let go first turns the
  // release of B into that of b). Pause and Break are the exception: the
  // code it went down with, as the desktop's key watcher does.
  function onKeyUp(event) {
    if (!running) return;
    const id = event.code || event.key;
    const pressed = held.get(id);
    if (pressed === undefined) return;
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

  // A tap brings up the on-screen keyboard: it types into a hidden field,
  // whose input becomes key presses. The touch's own mouse events would
  // give the focus back to the canvas, so they are called off.
  function onTouchDown(event) {
    if (event.pointerType === 'touch') event.preventDefault();
  }

  function onTap(event) {
    if (event.pointerType === 'touch' && running) touchKeys.focus();
  }

  function tapKey(code) {
    if (code === 0) return;
    sendKey(code, true);
    sendKey(code, false);
  }

  function onTouchInput(event) {
    if (!running || boxAnswer) return;
    if (event.inputType === 'deleteContentBackward') {
      tapKey(8);
    } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      tapKey(13);
    } else if (event.data) {
      for (const ch of event.data) tapKey(keyCode(ch, '', 0));
    }
    touchKeys.value = '';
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
    canvas.focus();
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
      onRuntimeInitialized: () => { running = true; canvas.focus(); },
      // The program's end reaches the page through pageGameEnded; the
      // runtime's own way out would throw its exit status at the page.
      quit: () => {},
      pageShowFrame: showFrame,
      pageSetTitle: (title) => { document.title = title; },
      pageShowBox: showBox,
      pageCloseBox: closeBox,
      pageGameEnded: gameEnded,
    };
    const script = document.createElement('script');
    script.src = 'greyfallow.js';
    script.onerror = () => { status.textContent = 'Greyfallow could not be loaded.'; };
    document.body.appendChild(script);
  }

  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('keyup', onKeyUp, true);
  window.addEventListener('blur', releaseAll);
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  canvas.addEventListener('pointerdown', onTouchDown);
  canvas.addEventListener('pointerup', onTap);
  touchKeys.addEventListener('input', onTouchInput);
  box.addEventListener('cancel', (event) => { event.preventDefault(); answerBox(BUTTON_NO); });
  document.getElementById('again').addEventListener('click', () => window.location.reload());
  fitCanvas();
  isolateThenStart();
})();
