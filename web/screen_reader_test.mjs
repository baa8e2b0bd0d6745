// The page with a real screen reader: Orca, with its speech and braille as
// it writes them into its debug log, reading
// the page in a real browser
// window (Firefox ESR or Chromium) on an X server, keys typed as X key
// events (xdotool). Run inside an X server and a D-Bus session of its own:
//   SOMMA_PAGE=/path/to/somma-frazioni.html SOMMA_BROWSER=firefox|chromium \
//     xvfb-run -a dbus-run-session -- node --test screen_reader_test.mjs
// Each step waits for what Orca says or brailles.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {mkdirSync, mkdtempSync, readFileSync, rmSync, watch} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {GUIDANCE, MCM_FOR_LISTENING, PROMPT_FOR_LISTENING, RESULT_FOR_LISTENING, WORKING_BELOW} from './texts.mjs';

const pagePath = process.env.SOMMA_PAGE;
const browserName = process.env.SOMMA_BROWSER || 'firefox';
const patience = 30000;  // only a guard against a test that would hang
const folder = mkdtempSync(join(tmpdir(), 'somma-orca-'));
const orcaLog = join(folder, 'orca.log');
const started = [];

// A program for the whole session; its standard input stays open.
function start(command, args, env = {}) {
  const child = spawn(command, args, {stdio: ['pipe', 'ignore', 'ignore'], env: {...process.env, ...env}});
  started.push(child);
  return child;
}

// What Orca has said and brailled so far, in order: {kind, text}.
function orcaOutput() {
  let log = '';
  try {
    log = readFileSync(orcaLog, 'utf8');
  } catch {
    return [];
  }
  return [...log.matchAll(/ - (SPEECH OUTPUT|BRAILLE LINE): {1,2}'(.*)'(?: ?\{[^}]*\})?\r?$/gm)]
      .map(([, kind, text]) => ({kind: kind === 'SPEECH OUTPUT' ? 'speech' : 'braille', text}));
}

// Waits until Orca's output from item `from` on has an item of `kind` that
// matches `pattern`; gives that item's index.
function heard(kind, pattern, from = 0) {
  const find = () => orcaOutput().findIndex((item, i) => i >= from && item.kind === kind && pattern.test(item.text));
  return new Promise((resolve, reject) => {
    const watcher = watch(folder, () => check());
    const guard = setTimeout(() => {
      watcher.close();
      const said = orcaOutput().slice(from).map((item) => `${item.kind}: ${item.text}`).join('\n');
      reject(new Error(`Orca never gave ${kind} ${pattern}; from there it gave:\n${said}`));
    }, patience);
    function check() {
      const found = find();
      if (found < 0) return;
      clearTimeout(guard);
      watcher.close();
      resolve(found);
    }
    check();
  });
}

const keys = (...names) => execFileSync('xdotool', ['key', '--clearmodifiers', ...names]);
const type = (text) => execFileSync('xdotool', ['type', '--delay', '30', text]);
const spoken = (from = 0) => orcaOutput().slice(from).filter((item) => item.kind === 'speech').map((item) => item.text);

// The browser, with its accessibility on as a screen reader's user has it.
function startBrowser(url) {
  const accessible = {GTK_MODULES: 'gail:atk-bridge', GNOME_ACCESSIBILITY: '1'};
  const profile = join(folder, 'profile');
  mkdirSync(profile);
  if (browserName === 'firefox') {
    return start('/usr/bin/firefox-esr', ['--new-instance', '--no-remote', '--profile', profile, url], accessible);
  }
  const asRoot = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  return start('/usr/bin/chromium', [
    ...asRoot, '--force-renderer-accessibility', `--user-data-dir=${profile}`, '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-gpu',
    '--password-store=basic', url,
  ], accessible);
}

let typing;  // where Orca's output stood when the page was ready for the values

// The processes named orca of this user (Orca allows one).
function orcas() {
  try {
    return execFileSync('pgrep', ['-u', String(process.getuid()), '-x', 'orca'], {encoding: 'utf8'})
        .split('\n').filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

before(async () => {
  assert.ok(pagePath, 'SOMMA_PAGE names the page to test');
  assert.ok(process.env.DISPLAY && process.env.DBUS_SESSION_BUS_ADDRESS, 'an X server and a D-Bus session');
  assert.deepEqual(orcas(), [], 'another Orca of this user runs, and Orca allows one');
  start('openbox', []);
  start('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately']);
  execFileSync('gsettings', ['set', 'org.gnome.desktop.interface', 'toolkit-accessibility', 'true']);
  // Orca writes what it says into its log before it hands it to the speech
  // server, which has no sound card to speak with here: told that none can
  // be started, Orca goes on without one. Its log goes to a terminal, which
  // it writes a line at a time (a file it would write in blocks), and
  // script(1) copies the terminal into the log file as it comes.
  start('script', ['--flush', '--quiet', '--return', '--command', 'orca --debug-file /dev/tty', orcaLog],
        {SPEECHD_CMD: '/bin/false', GTK_MODULES: 'gail:atk-bridge', GNOME_ACCESSIBILITY: '1'});
  await heard('speech', /^Screen reader on|^Lettore schermo attivo/);
  startBrowser(pathToFileURL(pagePath).href);
  await heard('speech', /^Tastiera del programma: scrivi qui i numeri/);
  typing = await heard('speech', new RegExp(PROMPT_FOR_LISTENING.replace('.', '\\.')));
});

// Everything started is ended, and Orca is gone before the next run starts
// one, asked again a moment later until it is. What does not end when asked
// (Orca, busy, may not) is killed once the patience for it has run out.
const settled = () => new Promise((resolve) => setTimeout(resolve, 50));
after(async () => {
  const ours = orcas();
  for (const pid of ours) process.kill(pid);
  const killAfter = Date.now() + 5000;
  while (orcas().some((pid) => ours.includes(pid))) {
    if (Date.now() > killAfter) for (const pid of orcas().filter((p) => ours.includes(p))) process.kill(pid, 'SIGKILL');
    await settled();
  }
  for (const child of started.reverse()) {
    if (child.exitCode !== null || child.signalCode !== null) continue;
    const gone = new Promise((resolve) => child.once('exit', resolve));
    const kill = setTimeout(() => child.kill('SIGKILL'), 5000);
    child.kill();
    await gone;
    clearTimeout(kill);
  }
  rmSync(folder, {recursive: true, force: true});
});

test('the line being typed is in braille as the program will read it, after Backspace too', async () => {
  type('1 2 1 3 1 7');
  keys('BackSpace');
  type('6');
  await heard('braille', /scrivi qui i numeri 1 2 1 3 1 6 /, typing);
});

test('the least common multiple and the result are heard whole, as words, in order, then where the working is, ' +
     'before the key\'s guidance',
     async () => {
  const from = orcaOutput().length;
  keys('Return');
  await heard('speech', /Premi un tasto qualsiasi/, from);
  const said = spoken(from).join(' ');
  const places = [MCM_FOR_LISTENING(6), RESULT_FOR_LISTENING(6, 6), WORKING_BELOW, GUIDANCE.key]
      .map((sentence) => said.indexOf(sentence));
  assert.ok(places.every((place) => place >= 0), `heard: ${said}`);
  assert.deepEqual([...places].sort((a, b) => a - b), places, `heard out of order: ${said}`);
});

test('the end is said once, with no quotes or brackets read aloud; Tab reaches Ricomincia from the terminal',
     async () => {
  const from = orcaOutput().length;
  keys('a');
  await heard('speech', /stato di uscita 97/, from);
  keys('shift+Tab');
  const inTheTerminal = await heard('speech', /^Tastiera del programma: scrivi qui i numeri/, from);
  keys('Tab');
  await heard('speech', /^Ricomincia/, inTheTerminal);
  const said = spoken(from);
  assert.equal(said.filter((text) => /stato di uscita 97/.test(text)).length, 1, said.join('\n'));
  const everything = spoken().join('\n');
  assert.doesNotMatch(everything, /virgolette|quadra|[«»[\]]|m\.c\.m\.|e'| \/ /);
  assert.doesNotMatch(everything, /diviso|al quadrato|uguale/, 'the working was read unasked');
  assert.doesNotMatch(everything, /-\d/, 'a sign read as punctuation');
});

// The working of 1/2 + 1/3 + 1/6, a line at a time, in the words a teacher
// reads it with: each step's title and lines, as the worked sums say them.
const sixSixths = JSON.parse(readFileSync(new URL('../tests/support/worked_sums.json', import.meta.url), 'utf8'))
    .find(({values}) => values === '1 2 1 3 1 6');
let linesBefore = 0;
const workingRead = ['Il procedimento', ...Object.entries(sixSixths.steps).flatMap(([title, lines]) => {
  linesBefore += lines.length;
  return [title, ...sixSixths.heard.slice(linesBefore - lines.length, linesBefore)];
})];
// The picture of its parts, in the sum's step: its title and its one sentence.
const pictureRead = ['Le parti in figura', 'Ogni striscia è l\'intero diviso in 6 parti uguali'];

test('Tab from Ricomincia reaches the working, read line by line in Italian words, each line once', async () => {
  const from = orcaOutput().length;
  keys('Tab');
  await heard('speech', /Il procedimento/, from);
  // Where Orca says only the beginning, Down and the next line said, until
  // the last line of the working.
  for (let line = 0; line < 60 && !spoken(from).some((text) => text.includes(workingRead.at(-1))); ++line) {
    const before = orcaOutput().length;
    keys('Down');
    await heard('speech', /\S/, before);
  }
  const said = spoken(from).join(' ');
  const places = workingRead.map((text) => said.indexOf(text));
  assert.ok(places.every((place) => place >= 0), `heard: ${said}`);
  assert.deepEqual([...places].sort((a, b) => a - b), places, `heard out of order: ${said}`);
  for (const text of ['Le frazioni e i loro minimi termini', '6 uguale 2 per 3.', workingRead.at(-1)]) {
    assert.equal(said.split(text).length - 1, 1, `"${text}" heard more than once: ${said}`);
  }
  // The picture is heard as its sentence, in the sum's step, with no list of what it draws.
  const picture = pictureRead.map((text) => said.indexOf(text));
  assert.ok(picture.every((place) => place > said.indexOf('La somma sul minimo comune multiplo')), `heard: ${said}`);
  assert.ok(picture[1] < said.indexOf('L\'ultimo passo, per te'), `the picture heard outside its step: ${said}`);
  assert.doesNotMatch(said.slice(picture[0], said.indexOf('L\'ultimo passo, per te')), /elenco|list/i,
                      'the picture heard as a list');
  assert.equal(said.split(pictureRead[1]).length - 1, 1, `the picture's sentence heard more than once: ${said}`);
  assert.doesNotMatch(said, /m\.c\.m\.|M\.C\.D\.|inizio frazione|·|\d ?: ?\d/, 'the math read as well as its words');
});
