// The search page benchmark's bare baseline: a search box over a MiniSearch
// index of the same texts with the index's own options, drawing the fifty
// best hits (title, kind, the text's opening) and a status line naming the
// query, in the key's own task: no framework, no store, no sync.
import MiniSearch from 'minisearch';
import { SEARCH_OPTIONS, type SearchDocument } from '../../../../packages/core/src/search/index';

declare global {
  interface Window {
    bareSearch: { load(documents: SearchDocument[]): void };
  }
}

const LIMIT = 50;
const field = document.querySelector<HTMLInputElement>('input[type="search"]')!;
const status = document.querySelector<HTMLElement>('[role="status"]')!;
const list = document.querySelector<HTMLOListElement>('ol')!;
let index: MiniSearch<SearchDocument> | null = null;

function show(): void {
  const query = field.value.trim();
  const hits = query === '' || !index ? [] : index.search(query).slice(0, LIMIT);
  const items = hits.map((hit) => {
    const item = document.createElement('li');
    const title = document.createElement('strong');
    title.textContent = String(hit['title']);
    const kind = document.createElement('span');
    kind.textContent = String(hit['kind']);
    const extract = document.createElement('p');
    extract.textContent = String(hit['text']).slice(0, 160);
    item.append(title, kind, extract);
    return item;
  });
  list.replaceChildren(...items);
  // The same words as the page's own status line, its query between French quotes.
  status.textContent = query === '' ? 'Tapez pour chercher.' : `${hits.length} résultats pour « ${query} »`;
}

field.addEventListener('input', show);

window.bareSearch = {
  load(documents) {
    index = new MiniSearch(SEARCH_OPTIONS);
    index.addAll(documents);
    show();
  },
};
