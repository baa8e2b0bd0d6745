// The working's markup, from the objects that the program hands over (the
// same as in src/console/dialogue/working_test.cc): its math read back as a
// line of text, its words, and the picture where it fits.
//   node --test working_test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {createRequire} from 'node:module';

const {workingMarkup, pictureMarkup} = createRequire(import.meta.url)('./working.js');

// The program's working for six values, as working_as_json writes it.
const fraction = (entered, reduced, term) => ({entered, reduced, term});
const factored = (magnitude, factors) => ({magnitude, factors});
const WORKINGS = {
  '1 2 1 3 1 6': {
    fractions: [fraction(['1', '2'], ['1', '2'], '3'), fraction(['1', '3'], ['1', '3'], '2'),
                fraction(['1', '6'], ['1', '6'], '1')],
    denominators: [factored('2', [['2', '1']]), factored('3', [['3', '1']]), factored('6', [['2', '1'], ['3', '1']])],
    commonDenominator: {value: '6', factors: [['2', '1'], ['3', '1']]},
    numerator: '6',
  },
  '2 4 3 9 5 10': {
    fractions: [fraction(['2', '4'], ['1', '2'], '3'), fraction(['3', '9'], ['1', '3'], '2'),
                fraction(['5', '10'], ['1', '2'], '3')],
    denominators: [factored('2', [['2', '1']]), factored('3', [['3', '1']])],
    commonDenominator: {value: '6', factors: [['2', '1'], ['3', '1']]},
    numerator: '8',
  },
  '6 28 1 -9 5 1': {
    fractions: [fraction(['6', '28'], ['3', '14'], '27'), fraction(['1', '-9'], ['1', '-9'], '-14'),
                fraction(['5', '1'], ['5', '1'], '630')],
    denominators: [factored('14', [['2', '1'], ['7', '1']]), factored('9', [['3', '2']]), factored('1', [])],
    commonDenominator: {value: '126', factors: [['2', '1'], ['3', '2'], ['7', '1']]},
    numerator: '643',
  },
  '-2 4 1 3 1 6': {
    fractions: [fraction(['-2', '4'], ['-2', '4'], '-6'), fraction(['1', '3'], ['1', '3'], '4'),
                fraction(['1', '6'], ['1', '6'], '2')],
    denominators: [factored('4', [['2', '2']]), factored('3', [['3', '1']]), factored('6', [['2', '1'], ['3', '1']])],
    commonDenominator: {value: '12', factors: [['2', '2'], ['3', '1']]},
    numerator: '0',
  },
  '0 5 1 5 2 5': {
    fractions: [fraction(['0', '5'], ['0', '5'], '0'), fraction(['1', '5'], ['1', '5'], '1'),
                fraction(['2', '5'], ['2', '5'], '2')],
    denominators: [factored('5', [['5', '1']])],
    commonDenominator: {value: '5', factors: [['5', '1']]},
    numerator: '3',
  },
  '3 2 1 4 1 1': {
    fractions: [fraction(['3', '2'], ['3', '2'], '6'), fraction(['1', '4'], ['1', '4'], '1'),
                fraction(['1', '1'], ['1', '1'], '4')],
    denominators: [factored('2', [['2', '1']]), factored('4', [['2', '2']]), factored('1', [])],
    commonDenominator: {value: '4', factors: [['2', '2']]},
    numerator: '11',
  },
  '7 2 0 1 0 1': {
    fractions: [fraction(['7', '2'], ['7', '2'], '7'), fraction(['0', '1'], ['0', '1'], '0'),
                fraction(['0', '1'], ['0', '1'], '0')],
    denominators: [factored('2', [['2', '1']]), factored('1', [])],
    commonDenominator: {value: '2', factors: [['2', '1']]},
    numerator: '7',
  },
};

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

// A formula as a line of text: a fraction as a/b, in parentheses where
// either term is more than a number.
function linear(node) {
  if (typeof node === 'string') return node;
  const inner = node.children.map(linear);
  if (node.tag === 'mfrac') {
    const simple = (child) => child.tag === 'mn' || (child.tag === 'mrow' && child.children.length === 2 &&
                                                     child.children[1].tag === 'mn');
    return node.children.map((child, i) => (simple(child) ? inner[i] : `(${inner[i]})`)).join('/');
  }
  if (node.tag === 'msup') return `${inner[0]}^${inner[1]}`;
  return inner.join('');
}

// Each step's lines, as {math, heard}, by the step's title.
function steps(markup) {
  const tree = parse(markup);
  return Object.fromEntries(all(tree, (node) => node.tag === 'li').map((item) => [
    text(all(item, (node) => node.tag === 'h3')[0]),
    all(item, (node) => node.attributes.class?.split(' ').includes('working-line')).map((line) => ({
      math: linear(all(line, (node) => node.tag === 'math')[0]),
      heard: text(all(line, (node) => node.attributes.class === 'only-for-screen-readers')[0]),
    })),
  ]));
}

const mathOf = (lines) => lines.map(({math}) => math);
const REDUCED = 'Le frazioni ridotte ai minimi termini';
const MCM = 'Il minimo comune multiplo dei denominatori';
const SUM = 'La somma sul minimo comune multiplo';

// ---- the steps ----

// The math of each step, for the sums of the table.
const expected = [
  ['1 2 1 3 1 6', ['1/2', '1/3', '1/6'], ['2=2', '3=3', '6=2·3', 'm.c.m.=2·3=6'],
   ['1/2+1/3+1/6', '=(6:2·1+6:3·1+6:6·1)/6', '=(3+2+1)/6', '=6/6']],
  ['2 4 3 9 5 10', ['2/4=1/2', '3/9=1/3', '5/10=1/2'], ['2=2', '3=3', 'm.c.m.=2·3=6'],
   ['1/2+1/3+1/2', '=(6:2·1+6:3·1+6:2·1)/6', '=(3+2+3)/6', '=8/6']],
  ['-2 4 1 3 1 6', ['−2/4', '1/3', '1/6'], ['4=2^2', '3=3', '6=2·3', 'm.c.m.=2^2·3=12'],
   ['−2/4+1/3+1/6', '=(12:4·(−2)+12:3·1+12:6·1)/12', '=(−6+4+2)/12', '=0/12']],
  ['6 28 1 -9 5 1', ['6/28=3/14', '1/−9', '5/1'], ['14=2·7', '9=3^2', '1=1', 'm.c.m.=2·3^2·7=126'],
   ['3/14+1/−9+5/1', '=(126:14·3+126:(−9)·1+126:1·5)/126', '=(27+(−14)+630)/126', '=643/126']],
  ['0 5 1 5 2 5', ['0/5', '1/5', '2/5'], ['5=5', 'm.c.m.=5'], ['0/5+1/5+2/5', '=(5:5·0+5:5·1+5:5·2)/5',
                                                               '=(0+1+2)/5', '=3/5']],
];
for (const [values, reduced, mcm, sum] of expected) {
  test(`the working of ${values}: each fraction reduced, the m.c.m. from its primes, the sum over it`, () => {
    const seen = steps(workingMarkup(WORKINGS[values]));
    assert.deepEqual(Object.keys(seen), [REDUCED, MCM, SUM]);
    assert.deepEqual(mathOf(seen[REDUCED]), reduced);
    assert.deepEqual(mathOf(seen[MCM]), mcm);
    assert.deepEqual(mathOf(seen[SUM]), sum);
  });
}

test('the working in Italian words, a line each, for a screen reader', () => {
  const heard = Object.values(steps(workingMarkup(WORKINGS['6 28 1 -9 5 1']))).flat().map((line) => line.heard);
  assert.deepEqual(heard, [
    '6 fratto 28 uguale 3 fratto 14.',
    '1 fratto meno 9.',
    '5 fratto 1.',
    '14 uguale 2 per 7.',
    '9 uguale 3 al quadrato.',
    '1 uguale 1.',
    'Il minimo comune multiplo è 2 per 3 al quadrato per 7, cioè 126.',
    '3 fratto 14 più 1 fratto meno 9 più 5 fratto 1',
    'uguale 126 diviso 14 per 3, più 126 diviso meno 9 per 1, più 126 diviso 1 per 5, tutto fratto 126;',
    'uguale 27 più meno 14 più 630, tutto fratto 126;',
    'uguale 643 fratto 126.',
  ]);
});

test('the math is hidden from the ear, which hears its words', () => {
  const tree = parse(workingMarkup(WORKINGS['1 2 1 3 1 6']));
  assert.ok(all(tree, (node) => node.tag === 'math').every((math) => math.attributes['aria-hidden'] === 'true'));
  const heardIn = (node) => (typeof node === 'string' ? node
      : node.attributes['aria-hidden'] === 'true' ? '' : node.children.map(heardIn).join(' '));
  const heard = heardIn(tree);
  assert.match(heard, /6 diviso 2 per 1/);
  assert.doesNotMatch(heard, /m\.c\.m\.|[·:/]/, 'what the ear hears is not in words');
});

test('every number is the program\'s: the largest values and a term of 63 bits are shown whole', () => {
  const working = {
    fractions: [fraction(['2147483647', '1'], ['2147483647', '1'], '4611686014132420609'),
                fraction(['-2147483647', '1'], ['-2147483647', '1'], '-4611686014132420609'),
                fraction(['1', '2147483647'], ['1', '2147483647'], '1')],
    denominators: [factored('1', []), factored('2147483647', [['2147483647', '1']])],
    commonDenominator: {value: '2147483647', factors: [['2147483647', '1']]},
    numerator: '1',
  };
  const sum = mathOf(steps(workingMarkup(working))[SUM]);
  assert.equal(sum[2], '=(4611686014132420609+(−4611686014132420609)+1)/2147483647');
  assert.equal(sum[3], '=1/2147483647');
  assert.equal(pictureMarkup(working, 1e9), '', 'a negative fraction drawn');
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
                           (node) => node.tag === 'figcaption')[0]);
  assert.equal(caption, 'Ogni striscia è l\'intero diviso in 6 parti uguali: 1 fratto 2 sono 3 parti, 1 fratto 3 ' +
               'sono 2 parti e 1 fratto 2 sono 3 parti; insieme sono 8 parti, cioè 8 fratto 6.');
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
});
