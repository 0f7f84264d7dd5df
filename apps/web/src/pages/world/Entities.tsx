// The world's sheets: tabs by template, a search, the trash.
import { textDocName, type Entity, type EntityTemplate, type ProjectStructure, type ProjectWorld } from '@ombrail/core';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, Button, EmptyState, EntityCard, EntityPortrait, IconButton, Input, Tabs } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { memo, useMemo, useState } from 'react';
import { PendingScreen } from '../../components/screens';
import { useCanEditStructure, useAsset, useWorld, useProject } from '../../lib/hooks';
import { usePageTitle } from '../../lib/title';
import { useWorkspace } from '../../lib/workspace';
import { ProjectFrame } from '../../project/frame/ProjectFrame';
import { ProjectNotFound } from '../../project/frame/ProjectNotFound';
import { useStoredState } from '../../project/frame/stored-state';
import { DeleteEntityDialog, NewEntityDialog } from './dialogs';
import { TemplatesDialog } from './TemplatesDialog';
import { appearanceCounts, matchesQuery, tabKey, templateIcon, toSheetEntity } from './model';

export function EntitiesPage({ projectId }: { projectId: string }) {
  const { structure, version } = useProject(projectId);
  const { world, version: worldVersion } = useWorld(projectId);
  if (structure === null || world === null) return <ProjectNotFound />;
  if (structure === undefined || world === undefined) return <PendingScreen />;
  return <EntitiesScreen projectId={projectId} structure={structure} version={version} world={world} worldVersion={worldVersion} />;
}

interface ScreenProps {
  projectId: string;
  structure: ProjectStructure;
  version: number;
  world: ProjectWorld;
  worldVersion: number;
}

function EntitiesScreen({ projectId, structure, version, world, worldVersion }: ScreenProps) {
  const t = useT();
  const format = useFormat();
  const router = useRouter();
  const workspace = useWorkspace();
  const [stored, setTab] = useStoredState<string>(tabKey(projectId), 'all');
  const [query, setQuery] = useState('');
  const [notice, setNotice] = useState('');
  const [creating, setCreating] = useState(false);
  const [editing, setEditing] = useState(false);
  const [deleting, setDeleting] = useState<Entity | null>(null);
  // The sheets live in the structure: a role that may not change it is offered nothing that would.
  const editable = useCanEditStructure(projectId);
  usePageTitle(t('world.page.title'));

  const title = useMemo(() => structure.meta().title, [structure, version]);
  const templates = useMemo(() => world.templates(), [world, worldVersion]);
  const entities = useMemo(() => world.entities(), [world, worldVersion]);
  const trashed = useMemo(() => world.trashedEntities(), [world, worldVersion]);
  const counts = useMemo(() => appearanceCounts(structure), [structure, version]);
  const tab = stored === 'all' || stored === 'trash' || templates.some((template) => template.id === stored) ? stored : 'all';
  const template = templates.find((item) => item.id === tab);
  const untitled = t('world.sheet.untitled');
  const byId = useMemo(() => new Map(templates.map((item) => [item.id, item])), [templates]);

  const items = [
    { id: 'all', label: t('world.tabs.all'), count: entities.length },
    ...templates.map((item) => ({
      id: item.id,
      label: item.builtin ? t(`world.tabs.${item.builtin}`) : item.name,
      icon: templateIcon(item),
      count: entities.filter((entity) => entity.templateId === item.id).length,
    })),
    { id: 'trash', label: t('world.tabs.trash'), icon: 'trash-2' as const, count: trashed.length },
  ];
  const shown = useMemo(
    () => entities.filter((entity) => (!template || entity.templateId === template.id) && matchesQuery(entity, query)),
    [entities, template, query],
  );
  const entityPath = (id: string) => router.buildLocation({ to: '/p/$projectId/entities/$entityId', params: { projectId, entityId: id } }).href;

  const create = (name: string, templateId: string) => {
    const id = world.addEntity({ templateId, name });
    setCreating(false);
    void router.navigate({ to: '/p/$projectId/entities/$entityId', params: { projectId, entityId: id } });
  };
  // The text goes first: an entity never outlives the removal of its text.
  const deleteForever = async (entity: Entity) => {
    await workspace.storage.deleteDocs([textDocName(entity.docId)]);
    world.deleteEntity(entity.id);
    setDeleting(null);
    setNotice(t('world.trash.deleted', { name: entity.name.trim() || untitled }));
  };
  const restore = (entity: Entity) => {
    world.restoreEntity(entity.id);
    setNotice(t('world.trash.restored', { name: entity.name.trim() || untitled }));
  };

  const newButton = editable ? (
    <Button size="sm" icon="plus" onClick={() => setCreating(true)}>
      {t('world.actions.newEntity')}
    </Button>
  ) : undefined;

  return (
    <ProjectFrame
      projectId={projectId}
      structure={structure}
      version={version}
      current="entities"
      tab="plan"
      page={t('world.page.title')}
      crumbs={[{ label: t('world.page.title') }]}
      mobileTitle={t('world.page.title')}
      mobileSub={title}
      actions={
        editable && (
          <>
            <Button size="sm" variant="secondary" icon="sliders-horizontal" onClick={() => setEditing(true)}>
              {t('world.actions.templates')}
            </Button>
            {newButton}
          </>
        )
      }
      mobileActions={
        editable && (
          <>
            <IconButton icon="sliders-horizontal" label={t('world.actions.templates')} onClick={() => setEditing(true)} />
            <IconButton icon="plus" label={t('world.actions.newEntity')} onClick={() => setCreating(true)} />
          </>
        )
      }
    >
      <div className="om-world">
        <div className="om-plan-head">
          <Tabs label={t('world.tabs.label')} items={items} value={tab} onChange={setTab} />
          {tab !== 'trash' && (
            <Input size="sm" type="search" aria-label={t('world.search.placeholder')} placeholder={t('world.search.placeholder')} value={query} onChange={(event) => setQuery(event.target.value)} />
          )}
        </div>
        {notice !== '' && (
          <Alert tone="success" onClose={() => setNotice('')}>
            {notice}
          </Alert>
        )}
        {tab === 'trash' ? (
          trashed.length === 0 ? (
            <EmptyState icon="trash-2" title={t('world.trash.emptyTitle')} headingLevel={2}>
              {t('world.trash.emptyText')}
            </EmptyState>
          ) : (
            <ul className="om-world-trash">
              {trashed.map((entity) => {
                const name = entity.name.trim() || untitled;
                const kind = byId.get(entity.templateId);
                return (
                  <li key={entity.id} className="om-world-trash-row">
                    <EntityPortrait e={toSheetEntity(entity, kind, 0, untitled)} size={40} />
                    <span className="om-grow">
                      <span className="om-serif">{name}</span>
                      <span className="om-caption om-muted">
                        {' '}
                        {kind?.name ?? ''}
                        {entity.trashedAt !== null && ` · ${t('world.trash.trashedAt', { when: format.relative(entity.trashedAt) })}`}
                      </span>
                    </span>
                    {editable && (
                      <>
                        <Button size="sm" variant="secondary" icon="undo-2" aria-label={t('world.trash.restoreNamed', { name })} onClick={() => restore(entity)}>
                          {t('world.trash.restore')}
                        </Button>
                        <Button size="sm" variant="danger" icon="trash-2" aria-label={t('world.trash.deleteNamed', { name })} onClick={() => setDeleting(entity)}>
                          {t('world.trash.delete')}
                        </Button>
                      </>
                    )}
                  </li>
                );
              })}
            </ul>
          )
        ) : shown.length === 0 ? (
          query.trim() !== '' ? (
            <EmptyState icon="search" title={t('world.empty.noMatchTitle')} headingLevel={2}>
              {t('world.empty.noMatchText', { query })}
            </EmptyState>
          ) : template && entities.length > 0 ? (
            <EmptyState title={t('world.empty.tabTitle')} headingLevel={2} action={newButton}>
              {t('world.empty.tabText')}
            </EmptyState>
          ) : (
            <EmptyState title={t('world.empty.title')} headingLevel={2} action={newButton}>
              {t('world.empty.text')}
            </EmptyState>
          )
        ) : (
          <div className="om-world-grid">
            {shown.map((entity) => (
              <SheetCard
                key={entity.id}
                projectId={projectId}
                entity={entity}
                template={byId.get(entity.templateId)}
                scenes={counts.get(entity.id) ?? 0}
                untitled={untitled}
                href={entityPath(entity.id)}
              />
            ))}
          </div>
        )}
      </div>
      {editable && editing && <TemplatesDialog world={world} version={worldVersion} initialId={template?.id} onClose={() => setEditing(false)} />}
      {editable && creating && <NewEntityDialog templates={templates} defaultTemplateId={template?.id} onCreate={create} onClose={() => setCreating(false)} />}
      {editable && deleting && <DeleteEntityDialog name={deleting.name.trim() || untitled} onConfirm={() => deleteForever(deleting)} onClose={() => setDeleting(null)} />}
    </ProjectFrame>
  );
}

interface SheetCardProps {
  projectId: string;
  entity: Entity;
  template: EntityTemplate | undefined;
  scenes: number;
  untitled: string;
  href: string;
}

/** One card of the grid, drawn again only when its own sheet changes: a search keystroke redraws none of the cards it keeps. */
const SheetCard = memo(function SheetCard({ projectId, entity, template, scenes, untitled, href }: SheetCardProps) {
  const portrait = useAsset(entity.imageAssetId, projectId);
  const e = useMemo(() => toSheetEntity(entity, template, scenes, untitled), [entity, template, scenes, untitled]);
  return <EntityCard e={e} href={href} headingLevel={2} portraitSrc={portrait.status === 'ready' && portrait.url ? portrait.url : undefined} />;
});
