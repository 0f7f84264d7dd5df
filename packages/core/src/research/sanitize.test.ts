import { describe, expect, it } from 'vitest';
import { sanitizeHtml } from './sanitize';

/** Every tag left in the output, as written. */
function tags(html: string): string[] {
  return html.match(/<[^>]*>/g) ?? [];
}

describe('sanitizeHtml', () => {
  it.each([
    ['an italic title', 'Hugo. <I>Les Misérables</I>.', 'Hugo. <i>Les Misérables</i>.'],
    ['small capitals', '<span style="font-variant: Small-Caps;">Hugo</span>', '<span class="small-caps">Hugo</span>'],
    ['classes', `<span class='csl-left-margin x:y' id=z>1.</span>`, '<span class="csl-left-margin">1.</span>'],
    ['other tags keep their text', '<div class="csl-entry"><a href="https://x">Lien</a></div>', 'Lien'],
    ['a stray <', 'a < b &amp; c', 'a &lt; b &amp; c'],
    ['comments and spaces', ' <!-- note -->a\n\t <b>b</b>  ', 'a <b>b</b>'],
    ['closing tags without attributes', '<sup>2</SUP class="x"><sub>3</sub >', '<sup>2</sup><sub>3</sub>'],
  ])('%s', (_name, input, expected) => {
    expect(sanitizeHtml(input)).toBe(expected);
  });

  it.each([
    ['<img src=x onerror="alert(1)">', ''],
    ['<i/onclick="alert(1)">x</i>', '<i>x</i>'],
    ['<span class="a>b" onmouseover="alert(1)">x</span>', '<span>x</span>'],
    ['<span class=\'ok\' title=\'>"<script>\' onclick=alert(1)>x', '<span class="ok">x'],
    ['a<!-- <script>alert(1)</script>', 'a&lt;!-- alert(1)'],
    ['<scr<script>ipt>alert(1)</script>', 'ipt>alert(1)'],
    ['<i onclick="alert(1)', '&lt;i onclick="alert(1)'],
    ['<</i>i>', '&lt;</i>i>'],
    ['<svg><script>alert(1)</script></svg>', 'alert(1)'],
    ['<!DOCTYPE html><?xml x?></ i>', '&lt;!DOCTYPE html>&lt;?xml x?>&lt;/ i>'],
  ])('defuses %s', (input, expected) => {
    const out = sanitizeHtml(input);
    expect(out).toBe(expected);
    for (const tag of tags(out)) expect(tag).toMatch(/^<\/?(i|b|span|sup|sub)( class="[A-Za-z0-9_ -]+")?>$/);
    // Every "<" left opens or closes an allowed tag.
    expect(out.replace(/<\/?(i|b|span|sup|sub)( class="[^"]*")?>/g, '')).not.toContain('<');
  });
});
