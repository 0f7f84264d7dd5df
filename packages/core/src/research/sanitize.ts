// Markup from the citation processor carries text taken from captured web
// pages, so it is rebuilt rather than filtered: a tokenizer reads every tag
// the way a browser would (quoted attribute values may hold ">", a tag name
// runs until a space, "/" or ">"), and only a few inline tags are written
// back, with nothing but their classes. Every other "<" becomes "&lt;".

const ALLOWED = new Set(['i', 'b', 'span', 'sup', 'sub']);
const CLASS_NAME = /^[A-Za-z0-9_-]+$/;

interface Tag {
  closing: boolean;
  name: string;
  attributes: Map<string, { value: string; quoted: boolean }>;
  /** Index just after the closing ">". */
  end: number;
}

function isSpace(ch: string | undefined): boolean {
  return ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r' || ch === '\f';
}

function isAsciiLetter(ch: string | undefined): boolean {
  return ch !== undefined && /^[A-Za-z]$/.test(ch);
}

/** Reads a tag starting at `at` (a "<"), or null when none starts there. */
function readTag(html: string, at: number): Tag | null {
  let i = at + 1;
  let closing = false;
  if (html[i] === '/') {
    closing = true;
    i++;
  }
  if (!isAsciiLetter(html[i])) return null;
  const nameStart = i;
  while (i < html.length && !isSpace(html[i]) && html[i] !== '/' && html[i] !== '>') i++;
  const name = html.slice(nameStart, i).toLowerCase();
  const attributes: Tag['attributes'] = new Map();
  for (;;) {
    while (i < html.length && (isSpace(html[i]) || html[i] === '/')) i++;
    if (i >= html.length) return null;
    if (html[i] === '>') return { closing, name, attributes, end: i + 1 };
    const attrStart = i;
    i++; // a name may begin with "="
    while (i < html.length && !isSpace(html[i]) && html[i] !== '/' && html[i] !== '>' && html[i] !== '=') i++;
    const attrName = html.slice(attrStart, i).toLowerCase();
    while (i < html.length && isSpace(html[i])) i++;
    let value = '';
    let quoted = false;
    if (html[i] === '=') {
      i++;
      while (i < html.length && isSpace(html[i])) i++;
      const quote = html[i];
      if (quote === '"' || quote === "'") {
        const close = html.indexOf(quote, i + 1);
        if (close < 0) return null;
        value = html.slice(i + 1, close);
        quoted = true;
        i = close + 1;
      } else {
        const valueStart = i;
        while (i < html.length && !isSpace(html[i]) && html[i] !== '>') i++;
        value = html.slice(valueStart, i);
      }
    }
    // The first occurrence of an attribute wins, as in a browser.
    if (!attributes.has(attrName)) attributes.set(attrName, { value, quoted });
  }
}

function smallCaps(style: string): boolean {
  return style.split(';').some((declaration) => {
    const colon = declaration.indexOf(':');
    if (colon < 0) return false;
    const property = declaration.slice(0, colon).trim().toLowerCase();
    const value = declaration.slice(colon + 1).trim().toLowerCase();
    return property === 'font-variant' && value === 'small-caps';
  });
}

function classesOf(tag: Tag): string[] {
  const classes: string[] = [];
  const cls = tag.attributes.get('class');
  if (cls?.quoted) {
    for (const name of cls.value.split(/[ \t\n\r\f]+/)) {
      if (CLASS_NAME.test(name) && !classes.includes(name)) classes.push(name);
    }
  }
  const style = tag.attributes.get('style');
  if (style?.quoted && smallCaps(style.value) && !classes.includes('small-caps')) classes.push('small-caps');
  return classes;
}

/** The markup reduced to i, b, span, sup and sub with their classes; every other "<" escaped. */
export function sanitizeHtml(html: string): string {
  if (typeof html !== 'string') return '';
  let out = '';
  let i = 0;
  // Past the last ">" no tag or comment can end: the rest is text.
  const lastGt = html.lastIndexOf('>');
  while (i < html.length) {
    const lt = html.indexOf('<', i);
    if (lt < 0 || lt > lastGt) {
      out += html.slice(i).replace(/</g, '&lt;');
      break;
    }
    out += html.slice(i, lt);
    if (html.startsWith('<!--', lt)) {
      const close = html.indexOf('-->', lt + 4);
      if (close >= 0) {
        i = close + 3;
        continue;
      }
      // An unterminated comment is kept as visible text.
      out += '&lt;';
      i = lt + 1;
      continue;
    }
    const tag = readTag(html, lt);
    if (!tag) {
      out += '&lt;';
      i = lt + 1;
      continue;
    }
    i = tag.end;
    if (!ALLOWED.has(tag.name)) continue;
    if (tag.closing) {
      out += `</${tag.name}>`;
    } else {
      const classes = classesOf(tag);
      out += classes.length > 0 ? `<${tag.name} class="${classes.join(' ')}">` : `<${tag.name}>`;
    }
  }
  return out.replace(/[ \t\n\r\f]+/g, ' ').replace(/^ | $/g, '');
}
