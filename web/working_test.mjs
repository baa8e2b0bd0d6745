// The working's markup, from the objects that the program hands over (the
// worked sums of tests/support/worked_sums.json, which the program's tests
// read too): its math read back as a line of text, its words, and the
// picture where it fits.
//   node --test working_test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {pictureMarkup, workingMarkup} from './working.mjs';


// The worked sums, which the program's own tests check working_as_json
// against: for each, the program's working, and what the page shows of it
// and says of it.
const WORKED_SUMS = JSON.parse(readFileSync(new URL('../tests/support/worked_sums.json', import.meta.url), 'utf8'));
const WORKINGS = Object.fromEntries(WORKED_SUMS.filter(({working}) => working).map(({values, working}) =>
  [values, working]));
const fraction = (entered, reduced, term) => ({entered, reduced, term});
const factored = (magnitude, factors) => ({magnitude, factors});

// ---- the markup read back ----

// The markup as a tree of {tag, attributes, children}; text as strings.
function parse(markup) {
  const root = {tag: '', attributes: {}, children: []};
  const open = [root];
  for (const [, closing, tag, attributes, text] of markup.matchAll(/<(\/?)([\w-]+)([^>]*)>|([^<]+)/g)) {
    const parent = open[open.length - 1];
    if (text !== undefined) {
      parent.children.push(text.replace(/&#(\d+);/g, (_, code) => String.fromCharCode(Number(code))));
    } else if (closing) {
      assert.equal(open.pop().tag, tag, 'tags closed in order');
    } else {
      const node = {tag, attributes: Object.fromEntries([...attributes.matchAll(/([\w-]+)="([^"]*)"/g)]
          .map(([, name, value]) => [name, value])), children: []};
      parent.children.push(node);
      open.push(node);
    }
  }
  return root;
}

const all = (node, holds) => (typeof node === 'string' ? [] : [
  ...(holds(node) ? [node] : []), ...node.children.flatMap((child) => all(child, holds))]);
const text = (node) => (typeof node === 'string' ? node : node.children.map(text).join(''));

// A line as text: a fraction as a/b, in parentheses where either term is
// more than a number; a note between spaces; the words for the ear left out.
const hasClass = (node, name) => node.attributes?.class?.split(' ').includes(name);
function linear(node) {
  if (typeof node === 'string') return node;
  if (hasClass(node, 'only-for-screen-readers')) return '';
  const inner = node.children.map(linear);
  if (node.tag === 'mfrac') {
    const simple = (child) => child.tag === 'mn' || (child.tag === 'mrow' && child.children.length === 2 &&
                                                     child.children[1].tag === 'mn');
    return node.children.map((child, i) => (simple(child) ? inner[i] : `(${inner[i]})`)).join('/');
  }
  if (hasClass(node, 'long-fraction')) return `(${inner[0]})/${inner[1]}`;
  if (node.tag === 'msup') return `${inner[0]}^${inner[1]}`;
  if (hasClass(node, 'note')) return ` ${inner.join('')} `;
  return inner.join('');
}

// Each step's lines, as text, by the step's title; and every line's words.
function steps(markup) {
  const tree = parse(markup);
  return Object.fromEntries(all(tree, (node) => node.tag === 'li').map((item) => [
    text(all(item, (node) => node.tag === 'h3')[0]),
    all(item, (node) => hasClass(node, 'working-line')).map((line) => linear(line).replace(/ +/g, ' ').trim()),
  ]));
}
const SUM = 'La somma sul minimo comune multiplo';
const heard = (markup) => all(parse(markup), (node) => hasClass(node, 'only-for-screen-readers')).map(text);

// ---- the steps ----

for (const {name, about, working, steps: shown, heard: said} of WORKED_SUMS.filter(({working}) => working)) {
  test(`the working of ${name}, ${about}: seen and heard`, () => {
    const markup = workingMarkup(working);
    assert.deepEqual(steps(markup), shown);
    assert.deepEqual(heard(markup), said);
  });
}

// What a screen reader is told holds no sign that it reads as punctuation,
// and the math is hidden from it.
test('the math is hidden from the ear, which hears its words', () => {
  const tree = parse(workingMarkup(WORKINGS['1 2 1 3 1 6']));
  assert.ok(all(tree, (node) => node.tag === 'math').every((math) => math.attributes['aria-hidden'] === 'true'));
  const heardIn = (node) => (typeof node === 'string' ? node
      : node.attributes['aria-hidden'] === 'true' ? '' : node.children.map(heardIn).join(' '));
  const words = heardIn(tree);
  assert.match(words, /6 diviso 2 per 1/);
  assert.doesNotMatch(words, /m\.c\.m\.|M\.C\.D\.|[·:/]/, 'what the ear hears is not in words');
  for (const {working} of WORKED_SUMS.filter(({working}) => working)) {
    assert.doesNotMatch(heard(workingMarkup(working)).join(' '), /[−-]\d/, 'a sign said as punctuation');
  }
});

test('every number is the program\'s: the largest values and a term of 63 bits are shown whole', () => {
  const big = {
    fractions: [{...fraction(['2147483647', '1'], ['2147483647', '1'], '4611686014132420609'), divisor: '1',
                 lowest: ['2147483647', '1', '1']},
                {...fraction(['-2147483647', '1'], ['-2147483647', '1'], '-4611686014132420609'), divisor: '1',
                 lowest: ['-2147483647', '1', '1']},
                {...fraction(['1', '2147483647'], ['1', '2147483647'], '1'), divisor: '1',
                 lowest: ['1', '2147483647', '1']}],
    denominators: [factored('1', []), factored('2147483647', [['2147483647', '1']])],
    commonDenominator: {value: '2147483647', factors: [['2147483647', '1']]},
    numerator: '1',
    lowestSum: ['1', '2147483647', '1'],
  };
  const sum = steps(workingMarkup(big))[SUM];
  assert.equal(sum[2], '=(4611686014132420609+(−4611686014132420609)+1)/2147483647');
  assert.equal(sum[3], '=1/2147483647 il risultato del programma');
  assert.equal(pictureMarkup(big, 1e9), '', 'a negative fraction drawn');
});

// ---- the picture ----

// The picture's strips: for each row, its label and, for each strip, how
// many of its parts are shaded out of how many.
function picture(markup) {
  return all(parse(markup), (node) => node.tag === 'li').map((row) => {
    const width = (rect) => Number(rect.attributes.width);
    const wholes = all(row, (node) => node.attributes.class === 'whole');
    const shaded = all(row, (node) => node.attributes.class === 'shaded');
    const divisions = all(row, (node) => node.attributes.class === 'division');
    return {
      label: text(row.children[0]),
      strips: wholes.map((whole) => {
        const y = whole.attributes.y;
        const filled = shaded.find((rect) => rect.attributes.y === y);
        const parts = (divisions.find((path) => path.attributes.d.includes(` ${y}v`))?.attributes.d
            .match(/M/g) ?? []).length + 1;
        return `${filled ? Math.round(width(filled) / (width(whole) / parts)) : 0}/${parts}`;
      }),
    };
  });
}

test('the picture: each fraction a strip of m.c.m. equal parts, and the sum the parts together', () => {
  assert.deepEqual(picture(pictureMarkup(WORKINGS['2 4 3 9 5 10'], 300)), [
    {label: '1/2 = 3/6', strips: ['3/6']},
    {label: '1/3 = 2/6', strips: ['2/6']},
    {label: '1/2 = 3/6', strips: ['3/6']},
    {label: 'somma: 8/6', strips: ['6/6', '2/6']},
  ]);
  const caption = text(all(parse(pictureMarkup(WORKINGS['2 4 3 9 5 10'], 300)),
                           (node) => hasClass(node, 'picture-caption'))[0]);
  assert.equal(caption, 'Ogni striscia è l\'intero diviso in 6 parti uguali: 1 fratto 2 sono 3 parti, 1 fratto 3 ' +
               'sono 2 parti e 1 fratto 2 sono 3 parti; insieme sono 8 parti, cioè 8 fratto 6.');
  const one = parse(pictureMarkup(WORKINGS['1 2 1 3 1 6'], 300));
  assert.match(text(all(one, (node) => hasClass(node, 'picture-caption'))[0]), /1 fratto 6 è 1 parte;/);
  // Under a title of its own; a screen reader hears the caption, and nothing of the drawing.
  assert.equal(text(all(one, (node) => node.tag === 'h4')[0]), 'Le parti in figura');
  assert.equal(all(one, (node) => node.tag === 'ul')[0].attributes['aria-hidden'], 'true');
});

test('a fraction of more than one whole takes more strips; a zero has an empty one', () => {
  assert.deepEqual(picture(pictureMarkup(WORKINGS['3 2 1 4 1 1'], 300)).map(({strips}) => strips),
                   [['4/4', '2/4'], ['1/4'], ['4/4'], ['4/4', '4/4', '3/4']]);
  assert.deepEqual(picture(pictureMarkup(WORKINGS['0 5 1 5 2 5'], 300)).map(({strips}) => strips),
                   [['0/5'], ['1/5'], ['2/5'], ['3/5']]);
});

test('no picture where a value is negative, where a part would be narrower than 8 pixels, or past three wholes',
     () => {
  assert.equal(pictureMarkup(WORKINGS['-2 4 1 3 1 6'], 1000), '', 'a negative fraction');
  assert.notEqual(pictureMarkup(WORKINGS['0 5 1 5 2 5'], 5 * 8 + 2), '', 'parts of 8 pixels');
  assert.equal(pictureMarkup(WORKINGS['0 5 1 5 2 5'], 5 * 8 + 1), '', 'parts under 8 pixels');
  assert.equal(pictureMarkup(WORKINGS['6 28 1 -9 5 1'], 1e9), '', 'a negative term');
  assert.notEqual(pictureMarkup(WORKINGS['3 2 1 4 1 1'], 1000), '', 'a sum of 11/4, under three wholes');
  assert.equal(pictureMarkup(WORKINGS['7 2 0 1 0 1'], 1000), '', 'a sum of 7/2, over three wholes');
  assert.notEqual(pictureMarkup(WORKINGS['1 2 1 3 1 6'], 1000), '', 'a sum of one whole');
  assert.notEqual(pictureMarkup(WORKINGS['1 2 1 2 2 1'], 1000), '', 'a sum of exactly three wholes');
});
