import puppeteer from 'puppeteer-core';
for (let i = 0; i < 3; ++i) {
const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox']});
const page = await browser.newPage();
const client = await page.createCDPSession();
await client.send('Emulation.setCPUThrottlingRate', {rate: 4});
await page.evaluateOnNewDocument(() => { (function look() { if (document.querySelector('.xterm-rows')?.textContent.includes('Fornisci')) window.shownAt = performance.now(); else requestAnimationFrame(look); })(); });
await page.goto('file:///tmp/marked.html');
await page.waitForFunction(() => window.shownAt !== undefined);
console.log(JSON.stringify(await page.evaluate(() => [...window.marks.map(([n, t]) => `${n} ${t.toFixed(0)}`), `shown ${window.shownAt.toFixed(0)}`, `domInteractive ${performance.timing.domInteractive - performance.timing.navigationStart}`])));
await browser.close();
}
