// The command palette's content: the account's projects searched by title,
// and the actions that make sense where the writer stands.
import { isId, type ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Alert, CommandPalette as PaletteBox, filterCommands, type CommandItem, type IconName } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { useEffect, useMemo, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { HIT_LIMIT, locate, type Place } from '../../components/palette';
import { useCanEditStructure, useGlobalSearch, useProject } from '../../lib/hooks';
import type { GlobalSearchHit } from '../../lib/search';
import { appliedTheme, applyTheme, nextTheme, storeTheme, type ThemeChoice } from '../../lib/theme';
import { CHILD_TYPES, insertionPoint, isTextNode } from '../frame/model';

type ActionName =
  | 'newScene'
  | 'focus'
  | 'searchProject'
  | 'plan'
  | 'entities'
  | 'research'
  | 'stats'
  | 'library'
  | 'settings'
  | 'writingSettings'
  | 'theme';

const THEME_ICONS: Record<ThemeChoice, IconName> = { dark: 'moon', light: 'sun', system: 'monitor' };

export interface PaletteDialogProps {
  onClose: () => void;
}

export function PaletteDialog({ onClose }: PaletteDialogProps) {
  const router = useRouter();
  // Read once: the palette closes before anything moves the page.
  const [place] = useState(() => locate(router, router.state.location));

  // The opener is read as the dialog first renders, before its own field
  // takes the focus; the focus goes back there, when it is still in the page.
  const [opener] = useState(() => document.activeElement);
  useEffect(
    () => () => {
      if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
    },
    [opener],
  );

  const onBackdrop = (event: MouseEvent) => {
    if (event.target === event.currentTarget) onClose();
  };
  // The focus stays in the search field.
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Tab') event.preventDefault();
  };

  return (
    <div className="om-overlay om-overlay--top" onMouseDown={onBackdrop} onKeyDown={onKeyDown}>
      <div className="om-stack" style={{ width: '100%', maxWidth: 640, gap: 8 }}>
        {place.projectId !== undefined && isId(place.projectId) ? (
          <InProject place={{ ...place, projectId: place.projectId }} onClose={onClose} />
        ) : (
          <PaletteContent place={{}} structure={null} onClose={onClose} />
        )}
      </div>
    </div>
  );
}

function InProject({ place, onClose }: { place: Place & { projectId: string }; onClose: () => void }) {
  const { structure, version } = useProject(place.projectId);
  const editable = useCanEditStructure(place.projectId);
  return <PaletteContent place={place} structure={structure ?? null} version={version} editable={editable} onClose={onClose} />;
}

interface ContentProps {
  place: Place;
  /** The open project's structure, null outside a project or while it loads. */
  structure: ProjectStructure | null;
  version?: number;
  /** Whether the role may add to the structure (a new scene). */
  editable?: boolean;
  onClose: () => void;
}

function PaletteContent({ place, structure, version = 0, editable = false, onClose }: ContentProps) {
  const t = useT();
  const router = useRouter();
  const { search } = useGlobalSearch();
  const [typed, setTyped] = useState('');
  const [failed, setFailed] = useState(false);
  const query = typed.trim();
  const { projectId, nodeId } = place;

  const items = useMemo(() => {
    const close = (go: () => Promise<void>) => () => {
      onClose();
      void go();
    };

    const hits = query === '' ? [] : search(query, HIT_LIMIT).map((hit) => hitItem(hit));
    function hitItem(hit: GlobalSearchHit): CommandItem {
      const label = hit.title || t('search.untitled');
      const id = `${hit.projectId}:${hit.kind}:${hit.id}`;
      const projectHint = hit.projectTitle || t('search.untitled');
      if (hit.kind === 'scene' && hit.id === hit.projectId) {
        return { id, group: 'projects', icon: 'book-open', label, onSelect: close(() => router.navigate({ to: '/p/$projectId', params: { projectId: hit.projectId } })) };
      }
      if (hit.kind === 'entity') {
        const onSelect = close(() => router.navigate({ to: '/p/$projectId/entities/$entityId', params: { projectId: hit.projectId, entityId: hit.id } }));
        return { id, group: 'entities', icon: 'user-round', label, hint: projectHint, onSelect };
      }
      const onSelect = close(() => router.navigate({ to: '/p/$projectId/n/$nodeId', params: { projectId: hit.projectId, nodeId: hit.id } }));
      return { id, group: 'scenes', icon: hit.kind === 'note' ? 'sticky-note' : 'file-text', label, hint: projectHint, onSelect };
    }

    const action = (name: ActionName, icon: IconName, onSelect: () => void, values?: Record<string, string>): CommandItem => ({
      id: `action:${name}`,
      group: 'actions',
      icon,
      label: t(`search.palette.actions.${name}`, values),
      keywords: [t(`search.palette.keywords.${name}`)],
      onSelect,
    });

    const actions: CommandItem[] = [];
    if (projectId !== undefined && structure) {
      if (editable) {
        actions.push(
          action('newScene', 'plus', () => {
            const sceneId = addScene(structure, nodeId, t('project.untitled.scene'));
            if (sceneId === null) return setFailed(true);
            onClose();
            void router.navigate({ to: '/p/$projectId/n/$nodeId', params: { projectId, nodeId: sceneId }, state: { focusEditor: true } });
          }),
        );
      }
      const node = nodeId === undefined ? undefined : structure.node(nodeId);
      if (node && isTextNode(node) && node.docId !== null) {
        actions.push(action('focus', 'maximize-2', close(() => router.navigate({ to: '/p/$projectId/n/$nodeId/focus', params: { projectId, nodeId: node.id } }))));
      }
    }
    if (projectId !== undefined) {
      if (query !== '') {
        actions.push(
          action('searchProject', 'search', close(() => router.navigate({ to: '/p/$projectId/search', params: { projectId }, search: { q: query } })), { query }),
        );
      }
      actions.push(action('plan', 'layout-grid', close(() => router.navigate({ to: '/p/$projectId/plan/cork', params: { projectId } }))));
      actions.push(action('entities', 'users', close(() => router.navigate({ to: '/p/$projectId/entities', params: { projectId } }))));
      actions.push(action('research', 'book-marked', close(() => router.navigate({ to: '/p/$projectId/research', params: { projectId } }))));
    }
    actions.push(action('stats', 'chart-column', close(() => router.navigate({ to: '/stats', search: { project: projectId } }))));
    actions.push(action('library', 'library', close(() => router.navigate({ to: '/' }))));
    actions.push(action('settings', 'settings', close(() => router.navigate({ to: '/settings/account' }))));
    actions.push(action('writingSettings', 'type', close(() => router.navigate({ to: '/settings/writing' }))));
    const theme = nextTheme(appliedTheme());
    actions.push(
      action(
        'theme',
        THEME_ICONS[theme],
        () => {
          applyTheme(theme);
          storeTheme(theme);
          onClose();
        },
        { theme: t(`search.palette.themes.${theme}`) },
      ),
    );

    return [...hits, ...filterCommands(actions, query)];
    // The structure's counter says when the open node may have changed.
  }, [t, router, search, query, projectId, nodeId, structure, version, editable, onClose]);

  return (
    <>
      <PaletteBox
        items={items}
        query={typed}
        onQueryChange={setTyped}
        onClose={onClose}
        filter={false}
        modal
        autoFocus
        idle={t(projectId !== undefined ? 'search.palette.idleProject' : 'search.palette.idle')}
      />
      {failed && <Alert tone="danger">{t('search.palette.failed')}</Alert>}
    </>
  );
}

/**
 * A new untitled scene where the binder would put one for the open node; at
 * the end of the manuscript when that place may not hold scenes. Null when
 * the structure refuses it.
 */
function addScene(structure: ProjectStructure, nodeId: string | undefined, title: string): string | null {
  try {
    const point = insertionPoint(structure, nodeId);
    const parent = structure.node(point.parentId);
    const position = parent && CHILD_TYPES[parent.type].includes('scene') ? point : { parentId: structure.roots().manuscript, beforeId: null };
    return structure.addNode({ type: 'scene', title, position });
  } catch {
    // No scene added: the caller says so to the writer.
    return null;
  }
}
