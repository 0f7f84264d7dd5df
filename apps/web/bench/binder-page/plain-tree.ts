// The binder's baseline: the same rows, every one in the document, drawn once
// with DOM calls in a column of the binder's size, with the binder's classes.
// F2 on a row puts a title field in its place, Enter in that field puts the
// title back and focuses the row, Alt+Down moves a row after its next
// sibling; each change is said in a live region.

/** A row of the tree: what the binder draws of a node. */
export interface PlainNode {
  id: string;
  title: string;
  words?: number;
  children?: readonly PlainNode[];
}

/** An icon as the binder draws one: a 16 px outline picture. */
function plainIcon(): SVGSVGElement {
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  const look: [string, string][] = [['width', '16'], ['height', '16'], ['viewBox', '0 0 24 24'], ['fill', 'none'], ['stroke', 'currentColor'], ['class', 'om-bnode-ico']];
  for (const [name, value] of look) svg.setAttribute(name, value);
  const path = document.createElementNS('http://www.w3.org/2000/svg', 'path');
  path.setAttribute('d', 'M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z');
  svg.append(path);
  return svg;
}

function titleOf(text: string): HTMLElement {
  const title = document.createElement('bdi');
  title.className = 'om-bnode-title';
  title.textContent = text;
  return title;
}

/** The tree's column (272 px wide, `height` tall, scrolling) and its live region, to be put in the page. */
export function plainTree(roots: readonly PlainNode[], height: string): { column: HTMLElement; said: HTMLElement } {
  const column = document.createElement('div');
  column.style.cssText = `width:272px;height:${height};overflow:auto`;
  const list = document.createElement('ul');
  list.className = 'om-tree';
  list.setAttribute('role', 'tree');
  const said = document.createElement('p');
  said.className = 'om-sr';
  said.setAttribute('aria-live', 'polite');
  const draw = (nodes: readonly PlainNode[], depth: number) =>
    nodes.forEach((node, index) => {
      const row = document.createElement('li');
      row.className = 'om-bnode';
      row.setAttribute('role', 'treeitem');
      row.dataset.id = node.id;
      row.tabIndex = -1;
      row.style.paddingLeft = `${6 + 14 * depth}px`;
      row.setAttribute('aria-level', String(depth + 1));
      row.setAttribute('aria-posinset', String(index + 1));
      row.setAttribute('aria-setsize', String(nodes.length));
      const twist = document.createElement('span');
      twist.className = 'om-bnode-twist';
      row.append(twist, plainIcon(), titleOf(node.title));
      if (node.words !== undefined) {
        const count = document.createElement('span');
        count.className = 'om-bnode-count om-num';
        count.textContent = node.words.toLocaleString('fr');
        row.append(count);
      }
      list.append(row);
      if (node.children !== undefined) draw(node.children, depth + 1);
    });
  draw(roots, 0);
  list.addEventListener('keydown', (event) => {
    const target = event.target as HTMLElement;
    const row = target.closest<HTMLElement>('[role="treeitem"]')!;
    if (target instanceof HTMLInputElement) {
      if (event.key !== 'Enter') return;
      const title = titleOf(target.value.trim());
      target.replaceWith(title);
      row.focus();
      said.textContent = `Renommé en « ${title.textContent} »`;
    } else if (event.key === 'F2') {
      const title = row.querySelector('bdi')!;
      const field = document.createElement('input');
      field.className = 'om-bnode-rename';
      field.value = title.textContent!;
      title.replaceWith(field);
      field.focus();
      field.select();
    } else if (event.altKey && event.key === 'ArrowDown') {
      event.preventDefault();
      const next = row.nextElementSibling as HTMLElement | null;
      if (next === null || next.getAttribute('aria-level') !== row.getAttribute('aria-level')) return;
      next.after(row);
      const at = Number(row.getAttribute('aria-posinset'));
      next.setAttribute('aria-posinset', String(at));
      row.setAttribute('aria-posinset', String(at + 1));
      row.focus();
      said.textContent = `${row.textContent} déplacé en position ${at + 1}`;
    }
  });
  column.append(list);
  return { column, said };
}
