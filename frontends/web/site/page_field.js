// The on-screen keyboard's field as the game's command line. The command
// input takes letters and spaces (and upper-cases them); every other
// character typed at it changes nothing, and Backspace deletes the last
// letter. So the field's line is its letters and spaces, and the keys that
// turn the line the game was sent into the field's line keep the two the
// same whatever the keyboard does to the field. Loaded before page.js; the
// tests load it in node.
'use strict';

const PageField = (function () {
  const BACKSPACE = 8;

  // The line the game holds once it has been typed `text`. A letter that
  // carries a combining mark shows as another letter (e and U+0301 is é),
  // which the game does not take either.
  function commandLine(text) {
    return text.replace(/[A-Za-z ]\p{M}+|[^A-Za-z ]+/gu, '').toUpperCase();
  }

  // The key codes that turn the game's line `sent` into `wanted`: a
  // Backspace for each character past what the two share at the start,
  // then the rest of `wanted`.
  function lineKeys(sent, wanted) {
    let same = 0;
    while (same < sent.length && same < wanted.length && sent[same] === wanted[same]) ++same;
    const keys = [];
    for (let i = same; i < sent.length; ++i) keys.push(BACKSPACE);
    for (let i = same; i < wanted.length; ++i) keys.push(wanted.charCodeAt(i));
    return keys;
  }

  return { commandLine, lineKeys };
})();

if (typeof module !== 'undefined') module.exports = PageField;
