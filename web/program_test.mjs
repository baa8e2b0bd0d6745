// The built WebAssembly program as the page runs it, without a browser:
// each run a new instance of it, its input typed into a real session and its
// output read from it, through every wait that the program makes (a line, a
// key, the pause inside a key), so that a wait that cannot wait fails here
// in seconds, before any browser starts.
//   SOMMA_PROGRAM=/path/to/somma-frazioni.js node --test program_test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {programInstance} from './program.mjs';
import {Session} from './session.mjs';
import {MCM_LINE, PROMPT, RESULT_LINE} from './texts.mjs';

const programJs = process.env.SOMMA_PROGRAM;
assert.ok(programJs, 'SOMMA_PROGRAM names the program\'s script');
const createSommaFrazioni = createRequire(import.meta.url)(programJs);
const program = await WebAssembly.compile(readFileSync(programJs.replace(/\.js$/, '.wasm')));

// A run with `line` typed at once, ahead of the program's reads, and `key`
// once it waits for a key: its exit status, what its terminal showed, and
// the working that it handed to the page.
async function run(line, key = '') {
  let shown = '';
  let working = null;
  const session = new Session({
    show: (text) => { shown += text; },
    changed: (mode) => { if (mode === 'key') session.type(key); },
  });
  const made = await programInstance(createSommaFrazioni, program, session, {
    showWorking: (bytes) => { working = JSON.parse(new TextDecoder().decode(bytes)); },
  });
  const status = made.ccall('main', 'number', [], [], {async: true});
  session.type(line);
  return {status: await status, shown, working};
}

test('the dialogue to the key wait, the working handed to the page, and the key as the exit status', async () => {
  const {status, shown, working} = await run('2 4 3 9 5 10\r', 'a');
  assert.equal(status, 97);
  assert.equal(shown, `${PROMPT}\r\n2 4 3 9 5 10\r\n${MCM_LINE(6)}\r\n${RESULT_LINE(8, 6)}`);
  assert.deepEqual(working.lowestSum, ['4', '3', '2']);
});

test('Esc alone once its pause has run out, and a key of several bytes', async () => {
  assert.equal((await run('1 2 1 3 1 6\r', '\x1b')).status, 27);
  assert.equal((await run('1 2 1 3 1 6\r', '\x1b[A')).status, 0);
  assert.equal((await run('1 2 1 3 1 6\r', 'è')).status, -24);
  assert.equal((await run('1 2 1 3 1 6\rq')).status, 'q'.charCodeAt(0), 'a key typed ahead');
});

test('a refusal, with its message and status 1, and no working', async () => {
  const {status, shown, working} = await run('1/2 1/3 1/6\r');
  assert.equal(status, 1);
  assert.match(shown, /Errore: il numeratore della prima frazione e' seguito da una barra/);
  assert.equal(working, null);
});
