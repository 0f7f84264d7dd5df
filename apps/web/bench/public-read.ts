// The public reading page in Chromium (the program's web build against the
// local account server), a 150,000-word edition in 40 chapters, each figure
// beside a bare page in the same run that draws the same answer with plain
// DOM calls:
// - the edition's answer received → title and first scene painted (goal under 250 ms);
// - a contents link clicked → the last chapter painted (goal under 100 ms).
import { test } from 'vitest';
import type { Page } from 'playwright-core';
import { useStage } from '../test/sign-in/harness';

const s = useStage();
const RUNS = Number(process.env.RUNS ?? 7);
const TOKEN = 'bench-edition';
const ANSWER = `/api/v1/public/read/${TOKEN}`;

/** 40 chapters of 3 scenes of 10 paragraphs of 125 words: 150,000 words. */
function bigEdition() {
  const words = 'la mer montait lentement contre les rochers noirs et le vent portait des voix venues du port'.split(' ');
  const paragraph = (seed: number) => Array.from({ length: 125 }, (_, i) => words[(seed * 7 + i) % words.length]).join(' ');
  const chapters = Array.from({ length: 40 }, (_, c) => ({
    id: `c${c + 1}`,
    title: `Chapitre ${c + 1}`,
    scenes: Array.from({ length: 3 }, (_, sc) => ({
      id: `s${c + 1}-${sc + 1}`,
      title: '',
      blocks: Array.from({ length: 10 }, (_, b) => ({ index: b, style: 'normal', content: [{ text: paragraph(c * 30 + sc * 10 + b) }] })),
    })),
  }));
  return { format: 1, title: 'Les marées', subtitle: '', author: 'Ana', language: 'fr', words: 150_000, builtAt: 1, chapters };
}

/** A page of the same origin holding only a script: fetches the answer and draws it with plain DOM calls. */
const BARE = `<!doctype html><html lang="fr"><body style="margin:0"><div id="shell" style="height:100vh;overflow-y:auto"></div><script>
window.bareOpen = async () => {
  const response = await fetch(${JSON.stringify(ANSWER)});
  const body = await response.text();
  const received = performance.now();
  const edition = JSON.parse(body).data.edition;
  const shell = document.getElementById('shell');
  const main = document.createElement('main');
  const h1 = document.createElement('h1');
  h1.textContent = edition.title;
  main.append(h1);
  const nav = document.createElement('nav');
  for (const chapter of edition.chapters) {
    const link = document.createElement('a');
    link.href = '#ch-' + chapter.id;
    link.textContent = chapter.title;
    nav.append(link);
  }
  main.append(nav);
  for (const chapter of edition.chapters) {
    const section = document.createElement('section');
    section.id = 'ch-' + chapter.id;
    const h2 = document.createElement('h2');
    h2.textContent = chapter.title;
    section.append(h2);
    for (const scene of chapter.scenes) {
      const article = document.createElement('article');
      for (const block of scene.blocks) {
        const p = document.createElement('p');
        p.textContent = block.content.map((inline) => inline.text).join('');
        article.append(p);
      }
      section.append(article);
    }
    main.append(section);
  }
  shell.replaceChildren(main);
  // Two frames later, what was drawn is on screen.
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  return performance.now() - received;
};
</script></body></html>`;

function figures(values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))]!;
  return `min ${sorted[0]!.toFixed(1).padStart(7)}  median ${at(0.5).toFixed(1).padStart(7)}  max ${sorted.at(-1)!.toFixed(1).padStart(7)} ms`;
}

/** Clicks the last contents link and answers the time until the last chapter is painted in view. */
function lastChapter(page: Page, link: string, heading: string): Promise<number> {
  return page.evaluate(
    async ({ link, heading }) => {
      const links = document.querySelectorAll<HTMLAnchorElement>(link);
      const target = document.querySelectorAll(heading);
      const last = target[target.length - 1]!;
      const started = performance.now();
      links[links.length - 1]!.click();
      for (let frames = 0; ; frames += 1) {
        const box = last.getBoundingClientRect();
        // A scroll can stop a fraction of a pixel past the heading.
        if (box.top > -2 && box.top < window.innerHeight) break;
        if (frames > 600) throw new Error(`the last chapter stays at ${box.top} px (${location.href})`);
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return performance.now() - started;
    },
    { link, heading },
  );
}

test('the public reading page over a 150,000-word edition', async () => {
  const edition = bigEdition();
  s.server.http.on('GET', ANSWER, { status: 200, body: { data: { edition, link: { allow_comments: true }, published_at: '2026-12-01T10:00:00Z' } } });
  const opened: number[] = [];
  const bareOpened: number[] = [];
  const jumped: number[] = [];
  const bareJumped: number[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    // Runs alternate the two pages, each in a fresh context.
    const context = await s.chromium.newContext({ locale: 'fr-FR', viewport: { width: 1440, height: 900 } });
    await context.route(`${s.origin}/bare.html`, (route) => route.fulfill({ contentType: 'text/html', body: BARE }));
    const bare = await context.newPage();
    await bare.goto(`${s.origin}/bare.html`);
    bareOpened.push(await bare.evaluate(() => (window as unknown as { bareOpen(): Promise<number> }).bareOpen()));
    bareJumped.push(await lastChapter(bare, 'nav a', 'section h2'));
    // A page left open behind another gets no frames.
    await bare.close();

    const page = await context.newPage();
    await page.addInitScript(() => {
      // The first moment the title and the first scene's text are both in the document.
      const seen = new MutationObserver(() => {
        if (!document.querySelector('.om-read-title') || !document.querySelector('.om-read-scene p')) return;
        seen.disconnect();
        requestAnimationFrame(() => requestAnimationFrame(() => Object.assign(window, { painted: performance.now() })));
      });
      seen.observe(document, { childList: true, subtree: true });
    });
    await page.goto(`${s.origin}/app/read/${TOKEN}`);
    await page.waitForFunction(() => 'painted' in window);
    opened.push(
      await page.evaluate((answer) => {
        const entry = performance.getEntriesByType('resource').find((item) => item.name.endsWith(answer)) as PerformanceResourceTiming;
        return (window as unknown as { painted: number }).painted - entry.responseEnd;
      }, ANSWER),
    );
    jumped.push(await lastChapter(page, '.om-read-toc a', '.om-read-chapter-title'));
    await context.close();
  }
  console.log(
    [
      '',
      `Public reading page (Chromium ${s.chromium.browser.version()}, 150,000 words in 40 chapters, ${RUNS} runs)`,
      `  answer → title and first scene painted        ${figures(opened)}   (goal < 250 ms)`,
      `    bare page, same answer, plain DOM            ${figures(bareOpened)}`,
      `  contents link → last chapter painted           ${figures(jumped)}   (goal < 100 ms)`,
      `    bare page, anchor link                       ${figures(bareJumped)}`,
    ].join('\n'),
  );
});
