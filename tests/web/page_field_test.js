// The on-screen keyboard's field against the game's command line
// (frontends/web/site/page_field.js), in node: whatever is typed, composed,
// corrected, pasted or deleted in the field, the keys the page sends leave
// the game's line holding the field's letters and spaces. The game is
// modelled by its own rule: letters and space are added upper-cased,
// Backspace deletes the last one, every other key changes nothing.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { commandLine, lineKeys } = require(path.join(__dirname, '../../frontends/web/site/page_field.js'));

function gameTakes(line, code) {
  if (code === 8) return line.slice(0, -1);
  const letter = (code >= 65 && code <= 90) || (code >= 97 && code <= 122) || code === 32;
  return letter ? (line + String.fromCharCode(code)).toUpperCase() : line;
}

// A field and the game's line as the page's keys leave it.
class Session {
  constructor() {
    this.sent = '';
    this.game = '';
  }

  field(text) {
    const wanted = commandLine(text);
    const keys = lineKeys(this.sent, wanted);
    for (const code of keys) this.game = gameTakes(this.game, code);
    this.sent = wanted;
    assert.equal(this.game, wanted, JSON.stringify(text));
    return keys;
  }
}

const failures = [];
function check(name, body) {
  try {
    body();
  } catch (error) {
    failures.push(name + ': ' + error.message);
  }
}

// Every printable ASCII character, accented letters, an emoji, a
// combining accent, a no-break space and a CJK character, each typed after
// "look" and erased: the game's line is LOOK again, and erasing a character
// the game did not take sends no key at all.
const table = [];
for (let c = 32; c < 127; ++c) table.push(String.fromCharCode(c));
table.push('é', 'ü', 'ß', 'É', '😀', 'e\u0301', '\u00a0', '字');
for (const ch of table) {
  check('after look: ' + JSON.stringify(ch), () => {
    const session = new Session();
    session.field('look');
    const typed = session.field('look' + ch);
    const taken = /^[A-Za-z ]$/.test(ch);  // e and a combining accent is é: not taken
    assert.equal(session.game, 'LOOK' + (taken ? ch.toUpperCase() : ''));
    assert.deepEqual(typed, taken ? [ch.toUpperCase().charCodeAt(0)] : []);
    const erased = session.field('look');
    assert.deepEqual(erased, taken ? [8] : []);
    assert.equal(session.game, 'LOOK');
  });
}

// What keyboards with suggestions and autocorrect do to a field: the text
// before and after, and the keys the game must get for the change.
const corrections = [
  ['dont', "don't", []],
  ['look', 'look.', []],
  ['look  ', 'look. ', [8]],               // the double space that becomes a full stop
  ['look. around,', 'look. around', []],   // Backspace over the comma
  ['look around', 'Look around', []],
  ['teh', 'the', [8, 8, 72, 69]],
  ['im', "I'm", []],
  ['cafe', 'café', [8]],
  ['look 2nd', 'look second', [8, 8, 83, 69, 67, 79, 78, 68]],
  ['look', 'look 😀', [32]],
];
for (const [before, after, keys] of corrections) {
  check(JSON.stringify(before) + ' -> ' + JSON.stringify(after), () => {
    const session = new Session();
    session.field(before);
    assert.deepEqual(session.field(after), keys);
  });
}

// Random editing: insertions, deletions and replacements anywhere in the
// field (a composed word, a correction, a paste, a Backspace), with every
// kind of character, surrogate halves included.
function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const pool = ['a', 'k', 'L', 'O', 'z', ' ', ' ', '?', '.', "'", '1', 'é', 'ü', '😀', '\u00a0', '-'];
check('random editing', () => {
  const next = random(17);
  const pick = (n) => Math.floor(next() * n);
  for (let run = 0; run < 500; ++run) {
    const session = new Session();
    let text = '';
    for (let step = 0; step < 40; ++step) {
      const from = pick(text.length + 1), to = from + pick(Math.min(4, text.length - from) + 1);
      let insert = '';
      const length = next() < 0.05 ? 200 : pick(4);
      for (let i = 0; i < length; ++i) insert += pool[pick(pool.length)];
      text = text.slice(0, from) + insert + text.slice(to);
      session.field(text);
    }
  }
});

if (failures.length) {
  console.error(failures.join('\n'));
  console.error(failures.length + ' failed');
  process.exit(1);
}
console.log('field line: ' + (table.length + corrections.length + 1) + ' checks passed');
