// The frame check every signed-in screen must pass in the real window, at
// each window size: the page itself never scrolls (not even when wheeled
// past the end of its own scroller), the shell is no taller than the window,
// its bars stay in view, nothing of the bars, toolbar, page head or resume
// block passes the right edge, and the page heading keeps its distance from
// the rail; headings and labels (tabs, table heads, chart labels) fit their
// line box and no two of their lines overlap; tab rows show no scroll bar and
// their current tab whole; the rail needs no scroll bar and cuts no label. One screenshot per screen and size is saved for a
// person to look at. A screen is given as
//   { name, to, route, bars?: [selector], shell?: selector, prepare?: async (window, id) => void, check?: async (window, at) => void }
// where `to` is its address, `route` the route name it lands on, `bars` the
// bars it must show (top bar, toolbar, status bar), and `prepare` brings it
// into the state to check (a scroller wheeled past its end...), `check` adds
// the screen's own checks;
// `heading: false` for a screen without a first-level heading in its content.
// A page shown outside the signed-in shell (sign-in, an invitation, a public
// page's status) names its own outer block in `shell`: it is checked the same
// way, without a rail to keep its distance from.
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { check, drive, root, until } from './driver.mjs';

export const SIZES = [
  [1440, 900],
  [1024, 700],
];

/** Where the screenshots go: $OMBRAIL_ARTIFACTS, else build/artifacts/window (never kept in git). */
export const ARTIFACTS = process.env.OMBRAIL_ARTIFACTS ?? join(root, 'build/artifacts/window');

const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });

/** The program's window on the display. */
export const windowId = () => xdotool('search', '--sync', '--onlyvisible', '--name', '^Ombrail').stdout.split('\n')[0];

/** Resizes the window and waits for the page to have the new width. */
export async function resize(window, id, width, height) {
  xdotool('windowsize', '--sync', id, String(width), String(height));
  // The native menu bar takes its rows above the page.
  await until(window, `return innerWidth === ${width} && innerHeight <= ${height} && innerHeight > ${height - 120} ? true : null;`, `the window at ${width}×${height}`);
}

/** Turns the mouse wheel down `times` over the middle of the element matching `selector`. */
export async function wheelDown(window, id, selector, times) {
  const [x, y] = await window.run(`
    const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + Math.min(r.height, window.innerHeight) / 2)];`);
  // The page's coordinates start below the menu bar.
  const [menu] = await window.run('return [window.outerHeight - window.innerHeight];');
  xdotool('mousemove', '--window', id, String(x), String(y + menu));
  xdotool('click', '--repeat', String(times), '--delay', '15', '5');
  await window.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;');
}

// Measured in the page: what the checks below read.
const MEASURE = `
  const vw = document.documentElement.clientWidth;
  const vh = document.documentElement.clientHeight;
  const scroller = document.scrollingElement;
  const wheeled = scroller.scrollTop;
  const shell = document.querySelector(SHELL)?.getBoundingClientRect();
  const seen = (selector) => [...document.querySelectorAll(selector)].filter((e) => e.getClientRects().length > 0);
  const box = (e) => { const r = e.getBoundingClientRect(); return [Math.round(r.left), Math.round(r.top), Math.round(r.right), Math.round(r.bottom)]; };
  const name = (e) => e.tagName.toLowerCase() + (e.className && typeof e.className === 'string' ? '.' + e.className.trim().split(/\\s+/).join('.') : '');
  const bars = {};
  for (const selector of [...new Set([...BARS, '.om-app-ptop', '.om-app-mtop', '.om-etoolbar', '.om-statusbar', '.om-tabbar'])]) {
    const found = seen(selector)[0];
    if (found) bars[selector] = box(found);
  }
  const past = [];
  for (const selector of ['.om-app-ptop', '.om-app-mtop', '.om-etoolbar', '.om-phead', '.om-lib-continue', '.om-auth-card', '.om-read--status']) {
    for (const block of seen(selector)) {
      if (block.scrollWidth > block.clientWidth + 1) past.push(name(block) + ' content ' + block.scrollWidth + ' in ' + block.clientWidth);
      for (const e of [block, ...block.querySelectorAll('*')]) {
        const r = e.getBoundingClientRect();
        if (r.width > 0 && r.right > vw + 0.5) past.push(name(e) + ' ends at ' + Math.round(r.right));
      }
    }
  }
  const rail = seen('.om-rail')[0]?.getBoundingClientRect();
  /* A heading kept for assistive technology only (a pixel wide) is not what the writer sees. */
  const heading = seen('.om-app-content h1').map((e) => e.getBoundingClientRect()).find((r) => r.width > 1);
  /* Text that reads right: headings and labels drawn within their own line box, no two of their lines over each other. */
  const TEXT = 'h1, h2, h3, h4, legend, label, th, .om-label, .om-tab, .om-rail-item span, .om-crumbs li, .om-modal-title, .om-chart-label';
  /* Under an open dialog only the dialog is seen. */
  const modal = seen('[aria-modal="true"]').at(-1);
  const texts = seen(TEXT).filter((e) => e.closest('.om-sr, [aria-hidden="true"]:not(svg *)') === null && (!modal || modal.contains(e)));
  /* What of a line is drawn: a text cut with an ellipsis or scrolled away is clipped by its scroller. */
  const drawn = (e, r) => {
    let [left, top, right, bottom] = [r.left, r.top, r.right, r.bottom];
    for (let up = e; up && up !== document.body; up = up.parentElement) {
      const style = getComputedStyle(up);
      if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
      const c = up.getBoundingClientRect();
      [left, top, right, bottom] = [Math.max(left, c.left), Math.max(top, c.top), Math.min(right, c.right), Math.min(bottom, c.bottom)];
    }
    return right - left > 1 && bottom - top > 1 ? { left, top, right, bottom } : null;
  };
  const cramped = [];
  for (const e of texts) {
    const style = getComputedStyle(e);
    const size = parseFloat(style.fontSize);
    const line = style.lineHeight === 'normal' ? size : parseFloat(style.lineHeight);
    if (e.closest('svg') === null && line + 0.5 < size) cramped.push(name(e) + ' ' + size + 'px on ' + line + 'px');
  }
  /* Each line of text of those elements, as drawn (what is clipped away by a scroller is not drawn). */
  const lines = [];
  const read = new Set();
  for (const e of texts) {
    const walker = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.textContent.trim() === '' || read.has(node)) continue;
      read.add(node);
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const box of range.getClientRects()) {
        const r = drawn(node.parentElement, box);
        if (r) lines.push({ e, node, text: node.textContent.trim().slice(0, 24), r });
      }
    }
  }
  const overlaps = [];
  for (let i = 0; i < lines.length && overlaps.length < 6; i++) {
    for (let j = i + 1; j < lines.length; j++) {
      const [a, b] = [lines[i], lines[j]];
      if (a.node === b.node) continue;
      const x = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
      const y = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
      if (x > 2 && y > 4) overlaps.push(a.text + ' / ' + b.text);
    }
  }
  /* Tab rows: no scroll bar of their own downwards, and the current tab wholly in view. */
  const tabs = [];
  for (const row of seen('.om-tabs')) {
    if (row.scrollHeight > row.clientHeight || row.offsetHeight - row.clientHeight > 1) tabs.push(name(row) + ' ' + row.scrollHeight + '/' + row.clientHeight + '/' + row.offsetHeight);
    const current = row.querySelector('[aria-selected="true"]');
    if (current) {
      const [outer, inner] = [row.getBoundingClientRect(), current.getBoundingClientRect()];
      if (inner.left < outer.left - 0.5 || inner.right > outer.right + 0.5) tabs.push('current tab cut: ' + current.textContent);
    }
  }
  /* The rail holds its entries without a scroll bar, each label whole inside its entry. */
  const railFit = [];
  for (const rail of seen('.om-rail')) {
    if (rail.scrollHeight > rail.clientHeight) railFit.push('rail ' + rail.scrollHeight + ' in ' + rail.clientHeight);
    for (const label of rail.querySelectorAll('.om-rail-item span')) {
      const [outer, inner] = [label.parentElement.getBoundingClientRect(), label.getBoundingClientRect()];
      if (label.scrollWidth > label.clientWidth + 0.5 || inner.left < outer.left - 0.5 || inner.right > outer.right + 0.5) railFit.push(label.textContent + ' cut');
    }
  }
  scroller.scrollTop = 1e6;
  const forced = scroller.scrollTop;
  scroller.scrollTop = 0;
  return {
    vw, vh, wheeled, forced, page: [scroller.scrollHeight, scroller.clientHeight],
    shell: shell ? [Math.round(shell.top), Math.round(shell.bottom)] : null,
    bars, past: past.slice(0, 8),
    gap: rail && heading ? Math.round(heading.left - rail.right) : null,
    cramped: cramped.slice(0, 6), overlaps, tabs, railFit,
  };`;

/**
 * Checks each screen at each size (PASS/FAIL lines through `check`), saving
 * `<ARTIFACTS>/<screen>-<width>x<height>.png`. Returns the measures.
 */
export async function checkFrame(window, screens, { sizes = SIZES, minGap = 16 } = {}) {
  mkdirSync(ARTIFACTS, { recursive: true });
  const id = windowId();
  const measures = [];
  for (const [width, height] of sizes) {
    await resize(window, id, width, height);
    for (const screen of screens) {
      await drive(window, 'go', screen.to);
      await drive(window, 'until', screen.route);
      // The route resolves before a page loaded on demand is drawn: until then the whole window is its loading screen.
      const ready = screen.shell === undefined ? '.om-app .om-rail' : screen.shell;
      await until(window, `return document.querySelector(${JSON.stringify(ready)}) ? true : null;`, `${screen.name}'s frame`);
      if (screen.prepare) await screen.prepare(window, id);
      // Two frames: the layout after the last change is painted.
      await window.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;');
      // As the writer sees it, before the measures move anything.
      spawnSync('import', ['-window', id, join(ARTIFACTS, `${screen.name}-${width}x${height}.png`)]);
      const bars = screen.bars ?? [];
      const m = await window.run(`const BARS = ${JSON.stringify(bars)}; const SHELL = ${JSON.stringify(screen.shell ?? '.om-app')};${MEASURE}`);
      const at = `${screen.name} ${width}×${height}`;
      check(`${at}: the page itself does not scroll`, m.wheeled === 0 && m.forced === 0 && m.page[0] <= m.page[1], JSON.stringify([m.wheeled, m.forced, m.page]));
      check(`${at}: the shell is no taller than the window`, m.shell !== null && m.shell[0] >= 0 && m.shell[1] <= m.vh, JSON.stringify([m.shell, m.vh]));
      const hidden = Object.entries(m.bars).filter(([, [, top, , bottom]]) => top < 0 || bottom > m.vh);
      const missing = bars.filter((selector) => !(selector in m.bars));
      check(`${at}: the bars stay in view`, missing.length === 0 && hidden.length === 0, JSON.stringify({ missing, ...m.bars }));
      check(`${at}: nothing passes the right edge`, m.past.length === 0, JSON.stringify(m.past));
      check(`${at}: headings and labels fit their line box`, m.cramped.length === 0, JSON.stringify(m.cramped));
      check(`${at}: no two lines of headings and labels overlap`, m.overlaps.length === 0, JSON.stringify(m.overlaps));
      check(`${at}: tab rows show no scroll bar and the current tab whole`, m.tabs.length === 0, JSON.stringify(m.tabs));
      check(`${at}: the rail needs no scroll bar and cuts no label`, m.railFit.length === 0, JSON.stringify(m.railFit));
      if (screen.check) await screen.check(window, at);
      if (screen.heading !== false && screen.shell === undefined) check(`${at}: the heading keeps its distance from the rail`, m.gap !== null && m.gap >= minGap, String(m.gap));
      measures.push({ screen: screen.name, width, height, ...m });
    }
  }
  return measures;
}
