// What the page's tests measure inside the page, the same in every engine:
// each function runs in the page (its source is sent there) and returns
// plain values.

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
