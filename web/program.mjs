// The program as the page and its tests run it: a new instance of it, from
// its factory (`createSommaFrazioni`, the program's script) and its
// WebAssembly compiled once (`compiled`), made at once from that, with
// `terminal` to read and write and `page` beside it (src/console/terminal/page.h).
export const programInstance = (createSommaFrazioni, compiled, terminal, page) => createSommaFrazioni({
  instantiateWasm: (imports, receive) => {
    const instance = new WebAssembly.Instance(compiled, imports);
    receive(instance, compiled);
    return instance.exports;
  },
  terminal,
  page,
});
