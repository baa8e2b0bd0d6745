// A W3C WebDriver client, as small as the WebKit tests and the benchmark
// need: WebKitWebDriver with WebKitGTK's MiniBrowser, under an X server
// (xvfb-run).
import {spawn} from 'node:child_process';
import {createServer} from 'node:net';

export const miniBrowser = process.env.SOMMA_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// A free port on the loopback interface, for the driver.
const freePort = () => new Promise((resolve, reject) => {
  const server = createServer().listen(0, '127.0.0.1', () => {
    const {port} = server.address();
    server.close(() => resolve(port));
  }).on('error', reject);
});

// The driver started, and once it listens a session with a new MiniBrowser:
// `inSession(method, path, body)` sends the session's commands, and `end()`
// closes the browser and stops the driver.
export async function webKitSession() {
  const port = await freePort();
  const endpoint = `http://127.0.0.1:${port}`;
  const driver = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`], {stdio: ['ignore', 'ignore', 'inherit']});
  const command = async (method, path, body) => {
    const response = await fetch(`${endpoint}${path}`, {
      method, headers: {'content-type': 'application/json'}, body: body === undefined ? undefined : JSON.stringify(body),
    });
    const {value} = await response.json();
    if (value?.error) throw new Error(`${method} ${path}: ${value.error}: ${value.message}`);
    return value;
  };
  // The driver answers once it listens; until then a request is refused,
  // and asked again a moment later.
  for (;;) {
    try {
      await command('GET', '/status');
      break;
    } catch (error) {
      if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended with ${driver.exitCode}`);
      if (error.cause?.code !== 'ECONNREFUSED') throw error;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  let session;
  try {
    ({sessionId: session} = await command('POST', '/session', {capabilities: {alwaysMatch: {
      'browserName': 'MiniBrowser',
      'webkitgtk:browserOptions': {binary: miniBrowser, args: ['--automation']},
    }}}));
  } catch (error) {
    driver.kill();
    throw error;
  }
  const inSession = (method, path, body) => command(method, `/session/${session}${path}`, body);
  const end = async () => {
    await inSession('DELETE', '').catch(() => {});
    driver.kill();
  };
  return {inSession, end};
}
