// Reads crossword files with readers written by others and prints, one JSON line per file, what
// they found: the size, the solution rows ('#' a block) and the numbered clues.
//   node read_puzzles.mjs FILE.puz|FILE.ipuz...
import { readFileSync } from 'node:fs';
import { parse } from '@xwordly/xword-parser';
import puzjs from 'puzjs';

function fromPuz(bytes) {
  // puzjs prints what it finds as it goes; only this script's lines belong on standard output.
  const log = console.log;
  console.log = () => {};
  let p;
  try {
    p = puzjs.decode(bytes);
  } finally {
    console.log = log;
  }
  const numbered = (list) => list.flatMap((text, n) => (text == null ? [] : [[n, text]]));
  return {
    title: p.meta.title,
    rows: p.grid.map((row) => row.map((c) => (c === '.' ? '#' : c)).join('')),
    across: numbered(p.clues.across),
    down: numbered(p.clues.down),
  };
}

function fromIpuz(text) {
  const p = parse(text, { filename: 'x.ipuz' });
  return {
    title: p.title,
    rows: p.grid.cells.map((row) => row.map((c) => (c.isBlack ? '#' : c.solution)).join('')),
    numbers: p.grid.cells.map((row) => row.map((c) => c.number ?? 0)),
    across: p.clues.across.map((c) => [c.number, c.text]),
    down: p.clues.down.map((c) => [c.number, c.text]),
  };
}

for (const file of process.argv.slice(2)) {
  const bytes = readFileSync(file);
  const read = file.endsWith('.puz') ? fromPuz(bytes) : fromIpuz(bytes.toString('utf8'));
  console.log(JSON.stringify({ file, ...read }));
}
