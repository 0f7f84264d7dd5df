import { LOCAL_ORIGIN } from '@ombrail/core';
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import * as Y from 'yjs';

/**
 * How deep blocks may nest in a text. Every conversion between the shared
 * document, the editor and the clipboard walks the tree recursively, so a
 * text nested thousands of levels deep (pasted or received from a member)
 * would exhaust the stack. Real manuscripts stay far below this.
 */
export const NESTING_LIMIT = 48;

/** Blocks whose content may be any block: a deeper container flattens into them. */
const BLOCK_HOLDERS = new Set(['listItem', 'blockquote']);
/** Blocks that hold other blocks. */
const CONTAINERS = new Set(['listItem', 'blockquote', 'bulletList', 'orderedList']);

/** The deepest element level under `fragment` (its children are level 1), walked without recursion. */
export function fragmentDepth(fragment: Y.XmlFragment): number {
  let deepest = 0;
  const stack: [Y.XmlElement, number][] = [];
  for (const child of fragment.toArray()) if (child instanceof Y.XmlElement) stack.push([child, 1]);
  while (stack.length > 0) {
    const [element, depth] = stack.pop()!;
    if (depth > deepest) deepest = depth;
    for (const child of element.toArray()) if (child instanceof Y.XmlElement) stack.push([child, depth + 1]);
  }
  return deepest;
}

/** The blocks holding text under `container`, in reading order, found without recursion. */
function textBlocks(container: Y.XmlElement): Y.XmlElement[] {
  const found: Y.XmlElement[] = [];
  const stack: Y.XmlElement[] = [container];
  while (stack.length > 0) {
    const element = stack.pop()!;
    if (!CONTAINERS.has(element.nodeName)) {
      found.push(element);
      continue;
    }
    const children = element.toArray().filter((child): child is Y.XmlElement => child instanceof Y.XmlElement);
    for (let i = children.length - 1; i >= 0; i--) stack.push(children[i]!);
  }
  return found;
}

/**
 * Brings every block deeper than `limit` up to the level of its ancestor at
 * the limit: the containers under that ancestor are replaced by the text
 * blocks they held, in order, so every word stays. Answers whether anything
 * changed. Written as the user's own change, so it is stored and sent and
 * every device ends with the same, flat text.
 */
export function flattenFragment(fragment: Y.XmlFragment, limit = NESTING_LIMIT): boolean {
  const holders: Y.XmlElement[] = [];
  const stack: [Y.XmlElement, number][] = [];
  for (const child of fragment.toArray()) if (child instanceof Y.XmlElement) stack.push([child, 1]);
  while (stack.length > 0) {
    const [element, depth] = stack.pop()!;
    if (depth >= limit && BLOCK_HOLDERS.has(element.nodeName)) {
      if (element.toArray().some((child) => child instanceof Y.XmlElement && CONTAINERS.has(child.nodeName))) holders.push(element);
      continue;
    }
    for (const child of element.toArray()) if (child instanceof Y.XmlElement) stack.push([child, depth + 1]);
  }
  if (holders.length === 0 || flattening) return false;
  const doc = fragment.doc;
  const transact = (change: () => void) => (doc ? doc.transact(change, LOCAL_ORIGIN) : change());
  flattening = true;
  try {
    for (const holder of holders) {
      const children = holder.toArray();
      for (let i = children.length - 1; i >= 0; i--) {
        const child = children[i];
        if (!(child instanceof Y.XmlElement) || !CONTAINERS.has(child.nodeName)) continue;
        // The words first, beside the deep block, so that nothing is lost
        // whatever happens next.
        const blocks = textBlocks(child).map((block) => block.clone());
        if (blocks.length > 0) transact(() => holder.insert(i + 1, blocks));
        removeDeep(child, transact);
      }
    }
  } finally {
    flattening = false;
  }
  return true;
}

/** Levels removed per change: deleting and collecting a removed tree recurses once per level. */
const REMOVAL_STEP = 200;
let flattening = false;

/** Removes `root`, from its deepest levels up, in changes that each reach at most `REMOVAL_STEP` levels down. */
function removeDeep(root: Y.XmlElement, transact: (change: () => void) => void): void {
  const levels: Y.XmlElement[][] = [];
  const stack: [Y.XmlElement, number][] = [[root, 0]];
  while (stack.length > 0) {
    const [element, depth] = stack.pop()!;
    if (depth % REMOVAL_STEP === 0) (levels[depth / REMOVAL_STEP] ??= []).push(element);
    for (const child of element.toArray()) if (child instanceof Y.XmlElement) stack.push([child, depth + 1]);
  }
  for (let step = levels.length - 1; step >= 0; step--) {
    transact(() => {
      for (const element of levels[step]!) {
        const parent = element.parent as Y.XmlElement | Y.XmlFragment | null;
        if (!parent) continue;
        const index = parent.toArray().indexOf(element);
        if (index >= 0) parent.delete(index, 1);
      }
    });
  }
}

/**
 * Keeps the text of `doc` within the nesting limit: now, and after every
 * change that reaches it. The check runs before the observers, so the editor
 * binding only ever reads the flattened tree. Answers the unsubscribe.
 */
export function guardNesting(doc: Y.Doc, fragment: Y.XmlFragment, limit = NESTING_LIMIT): () => void {
  flattenFragment(fragment, limit);
  // The walk stops at the first level that may hold blocks past the limit,
  // so it costs little more than a look at the text's blocks.
  // Only a change to an element's children can deepen the tree: a change to
  // text alone (every key) is not walked.
  const onTransaction = (transaction: Y.Transaction) => {
    for (const type of transaction.changed.keys()) {
      if (!(type instanceof Y.XmlText)) {
        flattenFragment(fragment, limit);
        return;
      }
    }
  };
  doc.on('beforeObserverCalls', onTransaction);
  return () => doc.off('beforeObserverCalls', onTransaction);
}

const BLOCK_TAGS = new Set(['P', 'DIV', 'LI', 'UL', 'OL', 'BLOCKQUOTE', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BR', 'PRE', 'TABLE', 'TR', 'SECTION', 'ARTICLE']);

/** The element after `element` in document order, within `root`. */
function nextElement(element: Element, root: ParentNode): Element | null {
  if (element.firstElementChild) return element.firstElementChild;
  for (let at: Element | null = element; at && at !== root; at = at.parentNode instanceof Element ? at.parentNode : null) {
    if (at.nextElementSibling) return at.nextElementSibling;
  }
  return null;
}

/**
 * The pasted HTML with every element deeper than `limit` flattened: the
 * element at the limit keeps its text, one paragraph per block it held.
 * Inline formatting below the limit is dropped, never the words.
 */
export function flattenPastedHtml(html: string, limit = NESTING_LIMIT): string {
  if (typeof document === 'undefined') return html;
  // An inert template, never connected to a page: nothing in it loads or runs.
  const template = document.createElement('template');
  template.innerHTML = html;
  const page = document;
  const body = template.content;
  const depth = new Map<ParentNode, number>([[body, 0]]);
  const atLimit: Element[] = [];
  let tooDeep = false;
  // Walked by hand: the page's own selectors recurse as deep as the markup.
  for (let element = body.firstElementChild; element; element = nextElement(element, body)) {
    const level = (depth.get(element.parentNode!) ?? 0) + 1;
    depth.set(element, level);
    if (level === limit) atLimit.push(element);
    if (level > limit) tooDeep = true;
  }
  if (!tooDeep) return html;
  for (const element of atLimit) {
    if (!Array.from(element.children).some((child) => child.children.length > 0)) continue;
    const lines: string[] = [''];
    const walker = page.createTreeWalker(element, 0x1 | 0x4);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.nodeType === 3) lines[lines.length - 1] += node.nodeValue ?? '';
      else if (BLOCK_TAGS.has((node as Element).tagName) && lines[lines.length - 1] !== '') lines.push('');
    }
    const paragraphs = lines.filter((line) => line.trim() !== '').map((line) => {
      const paragraph = page.createElement('p');
      paragraph.textContent = line;
      return paragraph;
    });
    element.replaceChildren(...paragraphs);
  }
  return template.innerHTML;
}

/** Flattens over-deep pasted HTML before the editor parses it. */
export const NestingGuard = Extension.create({
  name: 'nestingGuard',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('nestingGuard'),
        props: { transformPastedHTML: (html) => flattenPastedHtml(html) },
      }),
    ];
  },
});
