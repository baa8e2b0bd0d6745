// The texts of the page, and those of the program that the page and its tests
// know: each written once, here.

// ---- the program's, as it writes them ----

export const PROMPT = 'Fornisci 3 frazioni da sommare (num  den):';
export const MCM_LINE = (common) => `L' m.c.m. delle frazioni e': ${common}`;
export const RESULT_LINE = (numerator, common) => `La frazione risultante e':  ${numerator} / ${common}`;

// ---- the page's ----

// What to do now, under the terminal.
export const GUIDANCE = {
  line: 'Scrivi i sei numeri, numeratore e denominatore di ciascuna frazione, separati da spazi, ' +
        'poi premi Invio.',
  key: 'Premi un tasto qualsiasi: il programma termina con il codice di quel tasto.',
};
export const endedGuidance = (status) =>
  `Il programma è terminato con lo stato di uscita ${status}. Il pulsante Ricomincia avvia un nuovo calcolo.`;
// The terminal's last line, after the program's.
export const endLine = (status) => `[programma terminato, stato di uscita ${status}]`;
export const CANNOT_RUN = 'Questo browser non può avviare il programma: non esegue WebAssembly, o il programma non ' +
    'si è caricato. Prova con un altro browser aggiornato (Firefox, Chrome, Edge, Safari), ' +
    'oppure usa somma-frazioni per Windows o per Linux.';

// ---- what a screen reader is told ----

export const WORKING_BELOW = 'Il procedimento è sotto il terminale.';
// The program's lines as a teacher reads them aloud: a screen reader speaks
// live text without its punctuation, and spells what looks like initials.
export const PROMPT_FOR_LISTENING = 'Fornisci 3 frazioni da sommare, ciascuna con numeratore e denominatore.';
export const MCM_FOR_LISTENING = (common) => `Il minimo comune multiplo delle frazioni è ${common}.`;
export const RESULT_FOR_LISTENING = (numerator, common) => `La frazione risultante è ${numerator} fratto ${common}.`;
