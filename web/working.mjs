// The working of a sum, drawn as a pupil writes it in the notebook: the
// fractions reduced, the m.c.m. from the prime factors of the denominators,
// and the sum on one fraction line over the m.c.m. It is drawn from the
// object that the program hands over (working_as_json in
// src/console/dialogue/working.cc), whose numbers are decimal texts: every
// number shown is the program's own, and nothing here computes one. The math
// is MathML for the eye, with Italian words beside it for the ear (a screen
// reader does not read MathML everywhere); where the parts fit, a picture of
// equal parts. Markup only: it knows nothing of the page.

const MINUS = '\u2212';
const TIMES = '\u00b7';
// Each part of the picture at least this wide, in CSS pixels, and at most
// this: parts wider only make the strips longer.
const NARROWEST_PART = 8;
const WIDEST_PART = 48;
// A sum of more wholes than this has no picture: its strips would fill the page.
const MOST_STRIPS = 3;

// ---- markup ----

const escaped = (text) => String(text).replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);

function element(tag, attributes, ...children) {
  const written = Object.entries(attributes).map(([name, value]) => ` ${name}="${escaped(value)}"`).join('');
  return `<${tag}${written}>${children.join('')}</${tag}>`;
}

// ---- numbers, for the eye in MathML and for the ear in words ----

const isNegative = (number) => number.startsWith('-');
const digitsOf = (number) => (isNegative(number) ? number.slice(1) : number);

// An operator. A binary one is spaced as such also where it starts a piece
// of a line (which would make it a prefix), and ':' as the division it is
// here, not as punctuation.
const BINARY = new Set(['+', '=', TIMES]);
const mo = (operator) => element('mo', operator === ':' ? {lspace: '0.2222em', rspace: '0.2222em'}
    : BINARY.has(operator) ? {form: 'infix'} : {}, escaped(operator));
const mrow = (...children) => element('mrow', {}, ...children);

// A number as it stands first in a row: with its sign.
function mn(number) {
  const digits = element('mn', {}, escaped(digitsOf(number)));
  return isNegative(number) ? mrow(element('mo', {form: 'prefix'}, MINUS), digits) : digits;
}

// A number after an operator: a negative one in parentheses, as a pupil writes it.
const operand = (number) => (isNegative(number) ? mrow(mo('('), mn(number), mo(')')) : mn(number));

const mfrac = (numerator, denominator) => element('mfrac', {}, numerator, denominator);
const fraction = ([numerator, denominator]) => mfrac(mn(numerator), mn(denominator));
// A fraction after an operator: in parentheses where a sign is in it.
const fractionOperand = (pair) =>
  (pair.some(isNegative) ? mrow(mo('('), fraction(pair), mo(')')) : fraction(pair));
// A fraction with its sign in front, a whole number where its denominator is 1.
const signedFraction = ([numerator, denominator]) => {
  if (denominator === '1') return mn(numerator);
  const drawn = mfrac(mn(digitsOf(numerator)), mn(denominator));
  return isNegative(numerator) ? mrow(element('mo', {form: 'prefix'}, MINUS), drawn) : drawn;
};

const said = (number) => (isNegative(number) ? `meno ${digitsOf(number)}` : number);
// The words for a division by an M.C.D., which a screen reader would spell.
const dividing = (divisor) => `dividendo per il massimo comun divisore ${divisor}`;
const saidFraction = ([numerator, denominator]) => `${said(numerator)} fratto ${said(denominator)}`;
const saidSigned = ([numerator, denominator]) => (denominator === '1' ? said(numerator)
    : `${isNegative(numerator) ? 'meno ' : ''}${digitsOf(numerator)} fratto ${denominator}`);

// Exponents as Italian says them: 2 al quadrato, 2 al cubo, 2 alla quarta...
const ORDINALS = ['quarta', 'quinta', 'sesta', 'settima', 'ottava', 'nona', 'decima', 'undicesima', 'dodicesima',
  'tredicesima', 'quattordicesima', 'quindicesima', 'sedicesima', 'diciassettesima', 'diciottesima',
  'diciannovesima', 'ventesima', 'ventunesima', 'ventiduesima', 'ventitreesima', 'ventiquattresima',
  'venticinquesima', 'ventiseiesima', 'ventisettesima', 'ventottesima', 'ventinovesima', 'trentesima',
  'trentunesima'];

function saidPower([prime, exponent]) {
  if (exponent === '1') return prime;
  if (exponent === '2') return `${prime} al quadrato`;
  if (exponent === '3') return `${prime} al cubo`;
  return `${prime} alla ${ORDINALS[Number(exponent) - 4] ?? exponent}`;
}

const power = ([prime, exponent]) =>
  (exponent === '1' ? mn(prime) : element('msup', {}, mn(prime), mn(exponent)));

// ---- lines, laid out in pieces ----

// One line of the working, for the eye and for the ear. MathML breaks no
// line, so a line is laid out in pieces that the browser wraps where a pupil
// breaks a long line: before "=" or an operator, which starts the next row.
// Each piece is MathML (`math`) or a few words (`note`); `heard` is the line
// in words for a screen reader, to which the pieces are hidden. A conclusion
// starts a row of its own among the lines of its step.
const math = (markup) => element('math', {displaystyle: 'true', 'aria-hidden': 'true'}, markup);
const note = (words) => element('span', {class: 'note', 'aria-hidden': 'true'}, escaped(words));
const line = (pieces, heard, kind = 'working-line') =>
  element('p', {class: kind}, ...pieces, element('span', {class: 'only-for-screen-readers'}, escaped(heard)));
const CONCLUSION = 'working-line conclusion';

// A product of prime powers, a piece for each factor, the first after `before`.
const productPieces = (factors, before = '') =>
  factors.map((factor, i) => math((i === 0 ? before : mo(TIMES)) + power(factor)));
const saidProduct = (factors) => factors.map(saidPower).join(' per ');

// A fraction whose numerator is a sum of `terms` over `common`, each term a
// list of pieces (markup each): the numerator wraps between the pieces, a
// term's "+" at the start of its first, over one fraction line as wide as
// the widest row.
const longFraction = (terms, common) => element('span', {class: 'long-fraction'},
  element('span', {class: 'long-numerator'}, ...terms.flatMap((pieces, i) =>
    pieces.map((piece, j) => math((i > 0 && j === 0 ? mo('+') : '') + piece)))),
  element('span', {class: 'long-denominator'}, math(mn(common))));

const step = (title, explanation, lines, kind = 'working-lines') =>
  element('li', {}, element('h3', {}, title), explanation === '' ? '' : element('p', {}, explanation),
          element('div', {class: kind}, ...lines));

// ---- the steps ----

// Each fraction as the program read it, and as it took it: reduced, with the
// M.C.D. it divided by; taken as it is where a value is below 2, with its
// lowest terms beside it for the pupil; or in lowest terms already. A
// negative denominator's sign is brought in front, as a pupil writes it.
function reductions(working) {
  return working.fractions.map(({entered, reduced, divisor, lowest}) => {
    const [numerator, denominator, lowestDivisor] = lowest;
    const inLowestTerms = [numerator, denominator];
    if (divisor !== '1') {
      return line([math(fraction(entered)), math(mo('=') + fraction(reduced)), note(`(M.C.D. ${divisor})`)],
                  `${saidFraction(entered)} uguale ${saidFraction(reduced)}, ${dividing(divisor)}.`);
    }
    if (lowestDivisor !== '1') {
      return line([math(fraction(entered)), note('presa così com\'è, perché un valore è minore di 2;'),
                   note('ai minimi termini sarebbe'), math(signedFraction(inLowestTerms)),
                   note(`(M.C.D. ${lowestDivisor})`)],
                  `${saidFraction(entered)}, che il programma prende così com'è, perché un valore è minore di 2; ` +
                  `ai minimi termini sarebbe ${saidSigned(inLowestTerms)}, ${dividing(lowestDivisor)}.`);
    }
    if (isNegative(entered[1])) {
      return line([math(fraction(entered)), math(mo('=') + signedFraction(inLowestTerms)),
                   note('già ai minimi termini')],
                  `${saidFraction(entered)} uguale ${saidSigned(inLowestTerms)}, già ai minimi termini.`);
    }
    return line([math(fraction(entered)), note('già ai minimi termini')],
                `${saidFraction(entered)}, già ai minimi termini.`);
  });
}

// Each denominator, without its sign, in prime factors (1 has none), and the
// m.c.m. from them.
function commonDenominator(working) {
  const factored = working.denominators.filter(({magnitude}) => magnitude !== '1').map(({magnitude, factors}) =>
    line(productPieces(factors, mn(magnitude) + mo('=')), `${magnitude} uguale ${saidProduct(factors)}.`));
  const {value, factors} = working.commonDenominator;
  const mcm = element('mtext', {}, 'm.c.m.') + mo('=');
  const bare = factors.length === 0 || (factors.length === 1 && factors[0][1] === '1');
  factored.push(bare ? line([math(mcm + mn(value))], `Il minimo comune multiplo è ${value}.`, CONCLUSION)
                     : line([...productPieces(factors, mcm), math(mo('=') + mn(value))],
                            `Il minimo comune multiplo è ${saidProduct(factors)}, cioè ${value}.`, CONCLUSION));
  return factored;
}

// The sum on one fraction line over the m.c.m.: above it, for each fraction,
// the m.c.m. divided by its denominator, times its numerator; then the
// values of those terms; then their sum, the program's result.
function sumOverCommonDenominator(working) {
  const {fractions, numerator} = working;
  const common = working.commonDenominator.value;
  return [
    line(fractions.map(({reduced}, i) => math(i === 0 ? fraction(reduced) : mo('+') + fractionOperand(reduced))),
         `${fractions.map(({reduced}) => saidFraction(reduced)).join(' più ')}`),
    line([math(mo('=')), longFraction(fractions.map(({reduced: [p, q]}) =>
      [mn(common), mo(':') + operand(q), mo(TIMES) + operand(p)]), common)],
         `uguale ${fractions.map(({reduced: [p, q]}) => `${common} diviso ${said(q)} per ${said(p)}`)
             .join(', più ')}, tutto fratto ${common};`),
    line([math(mo('=')), longFraction(fractions.map(({term}, i) => [i === 0 ? mn(term) : operand(term)]), common)],
         `uguale ${fractions.map(({term}) => said(term)).join(' più ')}, tutto fratto ${common};`),
    line([math(mo('=') + mfrac(mn(numerator), mn(common))), note('il risultato del programma')],
         `uguale ${said(numerator)} fratto ${common}, il risultato del programma.`, CONCLUSION),
  ];
}

// The sum in lowest terms, by its M.C.D., which the program leaves to the
// pupil; none where it is in lowest terms already, but for a whole number.
function lastStep(working) {
  const [numerator, denominator, divisor] = working.lowestSum;
  if (divisor === '1' && denominator !== '1') return '';
  const sum = [working.numerator, working.commonDenominator.value];
  const by = divisor === '1' ? '' : `, ${dividing(divisor)}`;
  return step('L\'ultimo passo, per te', 'Il programma lascia la somma com\'è; ridurla ai minimi termini tocca a te.',
              [line([math(fraction(sum)), math(mo('=') + signedFraction([numerator, denominator])),
                     ...(divisor === '1' ? [] : [note(`(M.C.D. ${divisor})`)])],
                    `${saidFraction(sum)} uguale ${saidSigned([numerator, denominator])}${by}.`, CONCLUSION)]);
}

// The working's steps, under its title; the picture of its parts, where it
// fits (pictureMarkup), goes in the place that the sum's step keeps for it.
export function workingMarkup(working) {
  const ones = working.denominators.some(({magnitude}) => magnitude === '1') ? ' Il denominatore 1 non ha ' +
      'fattori primi.' : '';
  return element('h2', {id: 'working-title'}, 'Il procedimento') + element('ol', {class: 'working-steps'},
    step('Le frazioni e i loro minimi termini', '', reductions(working)),
    step('Il minimo comune multiplo dei denominatori',
         'Ogni denominatore, senza il suo segno, scomposto in fattori primi; il minimo comune multiplo è il ' +
         `prodotto dei fattori comuni e non comuni, ciascuno con l'esponente più grande.${ones}`,
         commonDenominator(working)),
    step('La somma sul minimo comune multiplo',
         'Sopra la linea di frazione, per ogni frazione, il minimo comune multiplo diviso il denominatore, per ' +
         'il numeratore.',
         sumOverCommonDenominator(working), 'working-lines chain').replace(/<\/li>$/,
             () => `${element('div', {class: 'working-picture-place'})}</li>`),
    lastStep(working));
}

// ---- the picture ----

// Whole strips of `parts` equal parts, `shaded` of them shaded from the left:
// as many strips as the shaded parts need, at least one.
function strips(parts, shaded, width) {
  const partWidth = width / parts;
  const height = 20;
  const gap = 6;
  const count = Math.max(1, Math.ceil(shaded / parts));
  let drawn = '';
  for (let strip = 0; strip < count; ++strip) {
    const y = strip * (height + gap) + 1;
    const filled = Math.min(parts, Math.max(0, shaded - strip * parts));
    const lines = [];
    for (let part = 1; part < parts; ++part) lines.push(`M${(part * partWidth + 1).toFixed(2)} ${y}v${height}`);
    drawn += (filled > 0 ? element('rect', {class: 'shaded', x: 1, y, width: (filled * partWidth).toFixed(2), height})
                         : '') +
        element('rect', {class: 'whole', x: 1, y, width: width.toFixed(2), height}) +
        (lines.length > 0 ? element('path', {class: 'division', d: lines.join('')}) : '');
  }
  const total = count * (height + gap) - gap + 2;
  return element('svg', {'aria-hidden': 'true', width: width + 2, height: total, viewBox: `0 0 ${width + 2} ${total}`},
                 drawn);
}

const partsOf = (count) => (count === '1' ? 'è 1 parte' : `sono ${count} parti`);

// The fractions and their sum as strips of m.c.m. equal parts, for a box
// `width` CSS pixels wide; nothing where a value is negative, where a part
// would be narrower than it can be seen, or where the sum is more wholes than
// fit. Its caption says in words what it shows.
export function pictureMarkup(working, width) {
  const common = BigInt(working.commonDenominator.value);
  const shaded = [...working.fractions.map(({term}) => BigInt(term)), BigInt(working.numerator)];
  if (shaded.some((parts) => parts < 0n) || shaded[3] > common * BigInt(MOST_STRIPS)) return '';
  if (common * BigInt(NARROWEST_PART) > BigInt(Math.floor(width) - 2)) return '';
  const parts = Number(common);
  const stripWidth = Math.min(width - 2, parts * WIDEST_PART);
  const value = working.commonDenominator.value;
  const rows = working.fractions.map(({reduced, term}) => ({seen: `${reduced[0]}/${reduced[1]} = ${term}/${value}`,
    heard: saidFraction(reduced), parts: term}));
  rows.push({seen: `somma: ${working.numerator}/${value}`, heard: 'la somma', parts: working.numerator});
  const drawn = rows.map(({seen, parts: count}) => element('li', {},
    element('span', {class: 'picture-label', 'aria-hidden': 'true'}, escaped(seen)),
    strips(parts, Number(count), stripWidth)));
  const each = rows.slice(0, 3).map(({heard, parts: count}) => `${heard} ${partsOf(count)}`);
  const caption = `Ogni striscia è l'intero diviso in ${value} parti uguali: ${each.slice(0, 2).join(', ')} e ` +
      `${each[2]}; insieme ${partsOf(working.numerator)}, cioè ${working.numerator} fratto ${value}.`;
  // Under a title of its own, its sentence is what a screen reader hears of
  // it, once: the drawing is hidden from it.
  return element('div', {class: 'working-picture'}, element('h4', {}, 'Le parti in figura'),
                 element('p', {class: 'picture-caption'}, escaped(caption)),
                 element('ul', {'aria-hidden': 'true'}, ...drawn));
}

