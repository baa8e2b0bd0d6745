// The working of a sum, drawn as a pupil writes it in the notebook: the
// fractions reduced, the m.c.m. from the prime factors of the denominators,
// and the sum on one fraction line over the m.c.m. It is drawn from the
// object that the program hands over (working_as_json in
// src/console/dialogue/working.cc), whose numbers are decimal texts: every
// number shown is the program's own, and nothing here computes one. The math
// is MathML for the eye, with Italian words beside it for the ear (a screen
// reader does not read MathML everywhere); where the parts fit, a picture of
// equal parts. Markup only: it knows nothing of the page.
'use strict';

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

// An operator; ':' spaced as the binary operator it is here, not as punctuation.
const mo = (operator) =>
  element('mo', operator === ':' ? {lspace: '0.2222em', rspace: '0.2222em'} : {}, escaped(operator));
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

const said = (number) => (isNegative(number) ? `meno ${digitsOf(number)}` : number);
const saidFraction = ([numerator, denominator]) => `${said(numerator)} fratto ${said(denominator)}`;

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

// A product of prime powers; 1 when there is none.
function product(factors) {
  if (factors.length === 0) return {seen: mn('1'), heard: '1'};
  return {
    seen: factors.map(power).join(mo(TIMES)),
    heard: factors.map(saidPower).join(' per '),
  };
}

// One line of the working: its math, and its words. The lines of a step
// stand side by side where they fit; a conclusion starts a row of its own.
const line = (math, heard, kind = 'working-line') =>
  element('p', {class: kind}, element('math', {displaystyle: 'true', 'aria-hidden': 'true'}, math),
          element('span', {class: 'only-for-screen-readers'}, escaped(heard)));

const CONCLUSION = 'working-line conclusion';

const step = (title, explanation, lines, kind = 'working-lines') =>
  element('li', {}, element('h3', {}, title), explanation === '' ? '' : element('p', {}, explanation),
          element('div', {class: kind}, ...lines));

// ---- the three steps ----

// Each fraction as the program read it, and as it reduced it where it did.
function reductions(working) {
  return working.fractions.map(({entered, reduced}) => {
    const same = entered[0] === reduced[0] && entered[1] === reduced[1];
    if (same) return line(fraction(entered), `${saidFraction(entered)}.`);
    return line(fraction(entered) + mo('=') + fraction(reduced),
                `${saidFraction(entered)} uguale ${saidFraction(reduced)}.`);
  });
}

// Each denominator (by its magnitude) in prime factors, and the m.c.m. from them.
function commonDenominator(working) {
  const factored = working.denominators.map(({magnitude, factors}) => {
    const {seen, heard} = product(factors);
    return line(mn(magnitude) + mo('=') + seen, `${magnitude} uguale ${heard}.`);
  });
  const {value, factors} = working.commonDenominator;
  const {seen, heard} = product(factors);
  const bare = factors.length === 0 || (factors.length === 1 && factors[0][1] === '1');
  const mcm = element('mtext', {}, 'm.c.m.') + mo('=');
  factored.push(bare ? line(mcm + mn(value), `Il minimo comune multiplo è ${value}.`, CONCLUSION)
                     : line(mcm + seen + mo('=') + mn(value),
                            `Il minimo comune multiplo è ${heard}, cioè ${value}.`, CONCLUSION));
  return factored;
}

// The sum on one fraction line over the m.c.m.: above it, for each fraction,
// the m.c.m. divided by its denominator, times its numerator; then the
// values of those terms; then their sum, the program's result.
function sumOverCommonDenominator(working) {
  const {fractions, numerator} = working;
  const common = working.commonDenominator.value;
  const plus = mo('+');
  const over = (above) => mfrac(mrow(above), mn(common));
  return [
    line(fractions.map(({reduced}) => fraction(reduced)).join(plus),
         fractions.map(({reduced}) => saidFraction(reduced)).join(' più ')),
    line(mo('=') + over(fractions.map(({reduced: [p, q]}) => mn(common) + mo(':') + operand(q) + mo(TIMES) +
                                         operand(p)).join(plus)),
         `uguale ${fractions.map(({reduced: [p, q]}) => `${common} diviso ${said(q)} per ${said(p)}`)
             .join(', più ')}, tutto fratto ${common};`),
    line(mo('=') + over(fractions.map(({term}, i) => (i === 0 ? mn(term) : operand(term))).join(plus)),
         `uguale ${fractions.map(({term}) => said(term)).join(' più ')}, tutto fratto ${common};`),
    line(mo('=') + mfrac(mn(numerator), mn(common)), `uguale ${said(numerator)} fratto ${common}.`),
  ];
}

// The working's steps, under its title.
function workingMarkup(working) {
  return element('h2', {id: 'working-title'}, 'Il procedimento') + element('ol', {class: 'working-steps'},
    step('Le frazioni ridotte ai minimi termini', '', reductions(working)),
    step('Il minimo comune multiplo dei denominatori',
         'Ogni denominatore scomposto in fattori primi; il minimo comune multiplo è il prodotto dei ' +
         'fattori comuni e non comuni, ciascuno con l\'esponente più grande.', commonDenominator(working)),
    step('La somma sul minimo comune multiplo',
         'Sopra la linea di frazione, per ogni frazione, il minimo comune multiplo diviso il denominatore, per ' +
         'il numeratore.',
         sumOverCommonDenominator(working), 'working-lines chain'));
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
function pictureMarkup(working, width) {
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
  return element('figure', {class: 'working-picture'}, element('figcaption', {}, escaped(caption)),
                 element('ul', {}, ...drawn));
}

if (typeof module === 'object') module.exports = {workingMarkup, pictureMarkup};
