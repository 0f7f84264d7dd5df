// The research page in the real window (run by research.sh), under the
// program's scheme and policy: a text PDF and a JPEG 2000 PDF imported, each
// drawn (the PDF library's worker and its script decoder are the program's
// own files), the text selectable and offered for extraction; a captured
// page shown in its frame without running its script or loading its remote
// image, its links clicked (an https one goes to the system's browser, an
// http one shows why it did not, neither moves the window); then the frame
// check of frame.mjs on the research page.
//   node research.mjs <window test program> <account origin>
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { check, drive, journey, journeyArgs, load, newProject, output, register, start, until } from './driver.mjs';
import { checkFrame } from './frame.mjs';

const { program, port } = journeyArgs();
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;

const LINES = ['Premier feuillet du dossier', 'Deuxième ligne du feuillet', 'Troisième ligne pour finir'];

async function textPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const first = pdf.addPage([400, 300]);
  LINES.forEach((text, i) => first.drawText(text, { x: 40, y: 200 - 30 * i, size: 18, font }));
  pdf.addPage([400, 300]).drawText('Le ciel est bleu sur la mer', { x: 40, y: 200, size: 18, font });
  return Buffer.from(await pdf.save());
}

/** A page holding a red square as a JPEG 2000 image, made by the system's tools. */
function jpxPdf() {
  const folder = mkdtempSync(join(tmpdir(), 'ombrail-jpx-'));
  try {
    const side = 64;
    const pixels = Buffer.alloc(side * side * 3);
    for (let i = 0; i < pixels.length; i += 3) pixels[i] = 255;
    writeFileSync(join(folder, 'red.ppm'), Buffer.concat([Buffer.from(`P6\n${side} ${side}\n255\n`), pixels]));
    execFileSync('opj_compress', ['-i', join(folder, 'red.ppm'), '-o', join(folder, 'red.jp2')], { stdio: 'ignore' });
    execFileSync('img2pdf', [join(folder, 'red.jp2'), '-o', join(folder, 'red.pdf')], { stdio: 'ignore' });
    return readFileSync(join(folder, 'red.pdf'));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** Chooses a file in the page's hidden file input, as the file picker would. */
async function choose(window, name, bytes) {
  await until(window, `return document.querySelector('input[type="file"]') ? true : null;`, 'the file input');
  return window.run(`
    const bytes = Uint8Array.from(atob(${JSON.stringify(bytes.toString('base64'))}), (c) => c.charCodeAt(0));
    const input = document.querySelector('input[type="file"]');
    const files = new DataTransfer();
    files.items.add(new File([bytes], ${JSON.stringify(name)}, { type: 'application/pdf' }));
    input.files = files.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
    return true;`);
}

/** The colour at the middle of the drawn page, once the page number shows `pages`. */
const middle = `
  const canvas = document.querySelector('.om-pdf-page canvas');
  if (!canvas || canvas.width === 0) return null;
  return [...canvas.getContext('2d').getImageData(Math.floor(canvas.width / 2), Math.floor(canvas.height / 2), 1, 1).data.slice(0, 3)];`;

/** The PDF page shown (no longer hidden) with its text laid out. */
const drawn = "const box = document.querySelector('.om-pdf-page'); return box && !box.hidden && document.querySelector('.om-pdf-text span') ? true : null;";

// The program prints what it would hand to the system's browser.
process.env.OMBRAIL_TEST_OPENER = '1';

await journey(port, async (server) => {
  const { window } = await start(program);
  await register(window, fr, 'Ada Lovelace', 'ada@example.test', 'correct horse battery');
  await newProject(window, fr, 'Dossier');
  const projectId = await window.run("return /\\/p\\/([0-9a-z]{26})/.exec(location.hash || location.pathname)[1];");
  await drive(window, 'go', `/p/${projectId}/research`);
  await drive(window, 'until', 'research');

  // A text PDF: drawn, its text laid out and selectable.
  await choose(window, 'dossier.pdf', await textPdf());
  await drive(window, 'until', 'source');
  const text = await until(window, "const t = document.querySelector('.om-pdf-text')?.textContent ?? ''; return t.includes('Premier') ? t : null;", 'the text layer');
  check('the text PDF lays out its text', text.includes('Premier feuillet'), text);
  const inked = await until(
    window,
    `const c = document.querySelector('.om-pdf-page canvas'); if (!c || c.width === 0) return null;
     const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; let dark = 0;
     for (let i = 0; i < d.length; i += 4) if (d[i] < 100) dark++; return dark > 0 ? dark : null;`,
    'ink on the page',
  );
  check('the text PDF draws its page', inked > 0, String(inked));
  await window.run(`
    const layer = document.querySelector('.om-pdf-text');
    const walker = document.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
    let node = walker.nextNode();
    while (node && !node.textContent.includes('feuillet')) node = walker.nextNode();
    const range = document.createRange();
    const at = node.textContent.indexOf('feuillet');
    range.setStart(node, at);
    range.setEnd(node, at + 'feuillet'.length);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return true;`);
  const offered = await until(
    window,
    `return document.querySelector('button[aria-label=${JSON.stringify(fr('research.pdf.extract'))}]').disabled ? null : true;`,
    'the extraction offered',
  ).catch(() => false);
  check('a selection in the text is offered for extraction', offered === true);

  // Real drags with the display's own pointer, ending over the blank beside a
  // line and between two lines: the selection runs from where the drag began
  // to where it ends, never from the top of the page.
  const id = spawnSync('xdotool', ['search', '--sync', '--onlyvisible', '--name', '^Ombrail'], { encoding: 'utf8' }).stdout.split('\n')[0];
  const wordBox = (word) =>
    window.run(`
      const layer = document.querySelector('.om-pdf-text');
      const walker = document.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.textContent.indexOf(${JSON.stringify(word)});
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + ${JSON.stringify(word)}.length);
        const r = range.getBoundingClientRect();
        const menu = window.outerHeight - window.innerHeight;
        return [Math.round(r.left), Math.round(r.top + menu), Math.round(r.right), Math.round(r.bottom + menu)];
      }
      return null;`);
  /** Presses at `from`, moves by small steps to `to`, releases; the selected text. */
  const drag = async (from, to) => {
    await window.run('getSelection().removeAllRanges(); return true;');
    spawnSync('xdotool', ['mousemove', '--window', id, String(from[0]), String(from[1]), 'mousedown', '1']);
    for (let step = 1; step <= 8; step++) {
      const x = Math.round(from[0] + ((to[0] - from[0]) * step) / 8);
      const y = Math.round(from[1] + ((to[1] - from[1]) * step) / 8);
      spawnSync('xdotool', ['mousemove', '--window', id, String(x), String(y), 'sleep', '0.03']);
    }
    spawnSync('xdotool', ['mouseup', '1']);
    await window.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;');
    return window.run('return getSelection().toString().replace(/\\s+/g, " ").trim();');
  };
  const second = await wordBox('Deuxième');
  const third = await wordBox('finir');
  const middleY = (box) => Math.round((box[1] + box[3]) / 2);
  const drags = [
    ['past the end of the line below', [second[0] + 2, middleY(second)], [third[2] + 40, middleY(third)]],
    ['between two lines', [second[0] + 2, middleY(second)], [third[2] - 10, third[1] - 4]],
  ];
  for (const [where, from, to] of drags) {
    const chosen = await drag(from, to);
    check(`a real drag ending ${where} selects from where it began`, chosen.startsWith('Deuxième') && !chosen.includes('Premier'), JSON.stringify(chosen));
  }
  await window.run('getSelection().removeAllRanges(); return true;');
  const pdfSource = await window.run('return location.hash.slice(1) || location.pathname;');

  // A JPEG 2000 page: drawn by the script decoder served at pdfjs/.
  await choose(window, 'carré.pdf', jpxPdf());
  await until(window, `return document.title.includes('carré') ? true : null;`, 'the second PDF');
  const red = await until(window, `const m = (() => { ${middle} })(); return m && m[0] === 255 && m[1] === 0 ? m : null;`, 'the JPEG 2000 image');
  check('the JPEG 2000 page draws', red[0] === 255 && red[1] === 0 && red[2] === 0, JSON.stringify(red));

  // A captured page in its frame: nothing of it runs or loads.
  const base = `http://127.0.0.1:${port}`;
  server.organisation.setPages({
    'https://journal.example/article': {
      title: 'Un article',
      html:
        `<html lang="fr"><head><script>fetch('${base}/ran/head')</script></head><body>` +
        // Two tall links first, where the runner's clicks land.
        '<a href="https://journal.example/suite" style="display:block;height:100px">Suite</a>' +
        '<a href="http://journal.example/ancien" style="display:block;height:100px">Ancien</a><p>Texte capturé</p>' +
        `<script>fetch('${base}/ran/body')</script><img src="data:," onerror="fetch('${base}/ran/handler')"><img src="${base}/remote/picture.png"></body></html>`,
    },
  });
  await window.run("document.addEventListener('load', (e) => { if (e.target.matches?.('iframe.om-reader-frame')) window.readerLoaded = true; }, true); return true;");
  await drive(window, 'click', fr('research.capture.button'));
  const field = JSON.stringify(fr('research.capture.url'));
  await until(window, `return [...document.querySelectorAll('label')].some((l) => l.textContent.trim() === ${field}) ? true : null;`, 'the capture dialog');
  await drive(window, 'fill', fr('research.capture.url'), 'https://journal.example/article');
  await drive(window, 'click', fr('research.capture.submit'));
  const shown = await until(window, "const f = document.querySelector('iframe.om-reader-frame'); return f && window.readerLoaded ? f.srcdoc : null;", 'the reader frame');
  check('the captured page shows in its frame', shown.includes('Texte capturé'));
  const reached = server.http.requests.map((request) => request.path).filter((path) => path.startsWith('/ran') || path.startsWith('/remote'));
  check('the captured page runs no script and loads no remote image', reached.length === 0, JSON.stringify(reached));

  // The links of the captured page, clicked as a person does: the frame's
  // document is closed to the page, so the clicks are the display's own.
  const height = Number(/HEIGHT=(\d+)/.exec(spawnSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' }).stdout)?.[1]);
  // The web view fills the window under its menu bar.
  const [left, top] = await window.run(
    `const r = document.querySelector('iframe.om-reader-frame').getBoundingClientRect(); return [Math.round(r.left), Math.round(r.top + ${height} - innerHeight)];`,
  );
  const clickAt = (y) => spawnSync('xdotool', ['mousemove', '--window', id, String(left + 30), String(top + y), 'click', '1']);
  const opened = () => output().split('\n').filter((line) => line.startsWith('OPENER ')).length;
  const routeBefore = await window.run(
    "window.readerLoads = 0; document.addEventListener('load', (e) => { if (e.target.matches?.('iframe.om-reader-frame')) window.readerLoads += 1; }, true); return location.href;",
  );
  clickAt(50);
  // The opener's line comes on the program's output, not from the page: read there, under a page step's guard.
  for (let waited = 0; waited < 60_000 && opened() === 0; waited += 100) await new Promise((resolve) => setTimeout(resolve, 100));
  const notice = fr('desktop.toasts.externalFailed');
  clickAt(150);
  const told = await until(window, `return document.body.textContent.includes(${JSON.stringify(notice)}) ? true : null;`, 'the notice of the http link');
  const lines = output().split('\n').filter((line) => line.startsWith('OPENER '));
  check('a clicked https link of the captured page opens in the browser, once', lines.length === 1 && lines[0] === 'OPENER https://journal.example/suite', JSON.stringify(lines));
  check('a clicked http link of the captured page shows why it did not open', told === true);
  const still = await window.run('return [location.href, window.readerLoads];');
  check('the links move neither the window nor its frame', still[0] === routeBefore && still[1] === 0, JSON.stringify(still));

  await checkFrame(window, [
    { name: 'research-pdf', to: pdfSource, route: 'source', heading: false, prepare: async () => void (await until(window, drawn, 'the page drawn')) },
    { name: 'research-list', to: `/p/${projectId}/research`, route: 'research', heading: false },
  ]);
  window.kill();
});
