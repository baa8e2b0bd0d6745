// What the page's tests do inside the page, the same in every engine: each
// function runs in the page (its source is sent there), and one that
// measures returns plain values.

// The widths in px of ten i, ten W and ten f in the terminal's font: the
// same when the font draws every character in an even cell.
export function fontCellWidths() {
  const rows = document.querySelector('.xterm-rows');
  const probe = document.createElement('span');
  probe.style.fontFamily = getComputedStyle(rows).fontFamily;
  probe.style.fontSize = getComputedStyle(rows).fontSize;
  probe.style.position = 'absolute';
  document.body.append(probe);
  const width = (text) => {
    probe.textContent = text;
    return probe.getBoundingClientRect().width;
  };
  const widths = ['iiiiiiiiii', 'WWWWWWWWWW', 'ffffffffff'].map(width);
  probe.remove();
  return widths;
}

// Run before the page's own scripts: the page's frame callbacks wait until
// window.letFramesRun() is called, so that the page stays as its first frame
// left it, with the terminal's first screen, drawn by the page, and the
// terminal not made yet.
export function holdFrameCallbacks() {
  const held = [];
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => held.push(callback);
  window.letFramesRun = () => {
    window.requestAnimationFrame = request;
    for (const callback of held.splice(0)) request(callback);
  };
}

// A promise kept once the page has drawn its next frame, the frame's
// callbacks and the tasks they queued done.
export const afterAFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));

// Whether the page is read and shows the terminal's first screen.
export const firstScreenShown = () =>
  document.readyState === 'complete' && document.getElementById('first-screen') !== null;
