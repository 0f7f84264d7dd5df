// One sheet: its fields and portrait, its relations, the scenes that mention
// it and its long text.
import { textDocName, type Entity, type FieldValue, type ProjectStructure, type ProjectWorld } from '@ombrail/core';
import type { SceneEntities } from '@ombrail/editor';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, EntitySheet, IconButton, Input, MenuButton, Select, type EntityRelation, type MenuEntry } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { PendingScreen } from '../../components/screens';
import { useCanEditStructure, useAsset, usePacedFields, useWorld, useProject } from '../../lib/hooks';
import { reportBackgroundError } from '../../lib/local';
import { entitiesPath } from '../../lib/addresses';
import { usePageTitle } from '../../lib/title';
import { useWorkspace } from '../../lib/workspace';
import { ProjectFrame } from '../../project/frame/ProjectFrame';
import { ProjectNotFound } from '../../project/frame/ProjectNotFound';
import { DeleteEntityDialog } from './dialogs';
import { FieldEditor, type EntityLinks } from './EntityFields';
import { ImageButton, useImageImport } from './images';
import { appearancesOf, chapterNumbers, mentionSuggestions, relatedEntities, toSheetEntity } from './model';
import { RelationForm } from './RelationForm';
import { TemplatesDialog } from './TemplatesDialog';
import { TextLoading } from './TextLoading';

const EntityText = lazy(() => import('./EntityText').then((module) => ({ default: module.EntityText })));

export function EntityPage({ projectId, entityId }: { projectId: string; entityId: string }) {
  const { structure, version } = useProject(projectId);
  const { world, version: worldVersion } = useWorld(projectId);
  if (structure === null || world === null) return <ProjectNotFound />;
  if (structure === undefined || world === undefined) return <PendingScreen />;
  const entity = world.entity(entityId);
  if (!entity) return <ProjectNotFound projectId={projectId} />;
  return <EntityScreen key={entityId} projectId={projectId} entity={entity} structure={structure} version={version} world={world} worldVersion={worldVersion} />;
}

interface ScreenProps {
  projectId: string;
  entity: Entity;
  structure: ProjectStructure;
  version: number;
  world: ProjectWorld;
  worldVersion: number;
}

function EntityScreen({ projectId, entity, structure, version, world, worldVersion }: ScreenProps) {
  const t = useT();
  const router = useRouter();
  const workspace = useWorkspace();
  const untitled = t('world.sheet.untitled');
  const name = entity.name.trim() || untitled;
  const trashed = entity.trashedAt !== null;
  // The sheets live in the structure: a role that may not change it reads the sheet, and is offered no change.
  const editable = useCanEditStructure(projectId);
  usePageTitle(t('world.page.entityTitle', { name }));

  const [editing, setEditing] = useState<{ templateId?: string } | null>(null);
  const [deleting, setDeleting] = useState(false);
  const [textShown, setTextShown] = useState(true);
  // The name as typed while its field has the focus: the world keeps it trimmed.
  const [typedName, setTypedName] = useState<string | null>(null);
  // Typed into the sheet: written paced, so a key never waits for the world's readers.
  const [typed, type] = usePacedFields({ name: entity.name, summary: entity.summary }, (patch) => {
    try {
      world.updateEntity(entity.id, patch);
    } catch (error) {
      reportBackgroundError(error);
    }
  });
  const holds = useRef<Promise<void>[]>([]);
  const onHold = useCallback((released: Promise<void>) => void holds.current.push(released), []);
  const textHidden = useRef<(() => void) | null>(null);
  // Runs after the text's own cleanup has started its release.
  useEffect(() => {
    if (textShown) return;
    textHidden.current?.();
    textHidden.current = null;
  }, [textShown]);

  const templates = useMemo(() => world.templates(), [world, worldVersion]);
  const entities = useMemo(() => world.entities(), [world, worldVersion]);
  const byTemplate = useMemo(() => new Map(templates.map((item) => [item.id, item])), [templates]);
  const template = byTemplate.get(entity.templateId);
  const language = useMemo(() => structure.meta().language, [structure, version]);
  const appearances = useMemo(() => appearancesOf(structure, entity.id), [structure, version, entity.id]);
  const chapters = useMemo(() => chapterNumbers(structure), [structure, version]);
  const related = useMemo(
    () => relatedEntities(world.relations(entity.id), entity.id, (id) => world.entity(id)),
    [world, worldVersion, entity.id],
  );
  const portrait = useAsset(entity.imageAssetId, projectId);
  const portraitImport = useImageImport(projectId, 'portrait', (assetId) => world.updateEntity(entity.id, { imageAssetId: assetId }));

  const go = useCallback(
    (entityId: string) => void router.navigate({ to: '/p/$projectId/entities/$entityId', params: { projectId, entityId } }),
    [router, projectId],
  );
  const hrefFor = useCallback(
    (entityId: string) => router.buildLocation({ to: '/p/$projectId/entities/$entityId', params: { projectId, entityId } }).href,
    [router, projectId],
  );
  const sceneHref = (nodeId: string) => router.buildLocation({ to: '/p/$projectId/n/$nodeId', params: { projectId, nodeId } }).href;
  const openScene = (nodeId: string) => void router.navigate({ to: '/p/$projectId/n/$nodeId', params: { projectId, nodeId } });
  const toList = () => void router.navigate({ to: '/p/$projectId/entities', params: { projectId } });
  const links: EntityLinks = { entities, hrefFor, open: go };

  // One object for the editor's life: it reads the world as it is at each search.
  const latest = useRef({ entities, byTemplate });
  latest.current = { entities, byTemplate };
  const mentions = useMemo<SceneEntities>(
    () => ({ search: (query) => mentionSuggestions(latest.current.entities, latest.current.byTemplate, query), open: go }),
    [go],
  );

  // The open text is closed, and its last writes settled, before its rows are erased.
  const deleteForever = async () => {
    try {
      await new Promise<void>((resolve) => {
        textHidden.current = resolve;
        setTextShown(false);
      });
      await Promise.all(holds.current);
      await workspace.storage.deleteDocs([textDocName(entity.docId)]);
    } catch (error) {
      setTextShown(true);
      throw error;
    }
    world.deleteEntity(entity.id);
    toList();
  };

  const trash = () => {
    world.trashEntity(entity.id);
    toList();
  };

  const relations: (EntityRelation & { otherId: string })[] = related.map(({ relation, other }) => ({
    id: relation.id,
    otherId: other.id,
    name: other.name.trim() || untitled,
    relation: relation.label,
    href: hrefFor(other.id),
  }));
  const focusScenes = () => document.querySelector<HTMLAnchorElement>('.om-appear a')?.focus();
  const menu: MenuEntry[] = [
    { icon: 'sliders-horizontal', label: t('world.sheet.editTemplate'), onSelect: () => setEditing({ templateId: entity.templateId }) },
    ...(trashed
      ? []
      : [{ icon: 'trash-2' as const, label: t('world.sheet.trash'), danger: true, onSelect: trash }]),
  ];
  const menuButton = editable ? <MenuButton icon="more-vertical" size="sm" label={t('world.actions.more')} items={menu} align="end" /> : undefined;

  return (
    <ProjectFrame
      projectId={projectId}
      structure={structure}
      version={version}
      current="entities"
      tab="plan"
      page={name}
      heading={false}
      crumbs={[{ label: t('world.page.title'), path: entitiesPath(projectId) }, { label: name }]}
      mobileTitle={name}
      mobileSub={template?.name ?? ''}
      backTo={entitiesPath(projectId)}
      actions={
        <>
          <Button size="sm" variant="ghost" icon="file-text" disabled={appearances.length === 0} onClick={focusScenes}>
            {t('world.sheet.viewScenes', { n: appearances.length })}
          </Button>
          {menuButton}
        </>
      }
      mobileActions={menuButton}
    >
      <div className="om-world">
        {trashed && (
          <Alert
            tone="warning"
            icon="trash-2"
            action={
              editable ? (
                <span className="om-row" style={{ gap: 8 }}>
                  <Button size="sm" variant="secondary" onClick={() => world.restoreEntity(entity.id)}>
                    {t('world.trash.restore')}
                  </Button>
                  <Button size="sm" variant="danger" onClick={() => setDeleting(true)}>
                    {t('world.trash.delete')}
                  </Button>
                </span>
              ) : undefined
            }
          >
            {t('world.trash.banner')}
          </Alert>
        )}
        {portraitImport.error !== '' && <Alert tone="danger">{portraitImport.error}</Alert>}
        <EntitySheet
          e={toSheetEntity(entity, template, appearances.length, untitled)}
          portraitSrc={portrait.status === 'ready' && portrait.url ? portrait.url : undefined}
          readOnly={!editable}
          headActions={
            editable && (
              <span className="om-row" style={{ gap: 4, alignSelf: 'flex-start' }}>
                <ImageButton
                  label={entity.imageAssetId ? t('world.portrait.replace') : t('world.portrait.import')}
                  busy={portraitImport.busy}
                  onFile={(file) => void portraitImport.importFile(file)}
                />
                {entity.imageAssetId && (
                  <IconButton icon="x" size="sm" label={t('world.portrait.remove')} onClick={() => world.updateEntity(entity.id, { imageAssetId: null })} />
                )}
              </span>
            )
          }
          subtitle={t('world.sheet.appears', { n: appearances.length })}
          onChange={editable ? (patch) => patch.summary !== undefined && type({ summary: patch.summary }) : undefined}
          onAddField={editable ? () => setEditing({ templateId: entity.templateId }) : undefined}
          fields={
            <>
              <Input
                size="sm"
                label={t('world.sheet.name')}
                value={typedName ?? typed.name}
                readOnly={!editable}
                onFocus={() => setTypedName(typed.name)}
                onBlur={() => setTypedName(null)}
                onChange={(event) => {
                  setTypedName(event.target.value);
                  type({ name: event.target.value });
                }}
              />
              <Select
                size="sm"
                label={t('world.sheet.template')}
                value={entity.templateId}
                disabled={!editable}
                onChange={(event) => world.updateEntity(entity.id, { templateId: event.target.value })}
                options={templates.map((item) => ({ value: item.id, label: item.name }))}
              />
              {(template?.fields ?? []).map((field) => (
                <FieldEditor
                  key={field.id}
                  projectId={projectId}
                  entityId={entity.id}
                  field={field}
                  value={entity.fields[field.id]}
                  links={links}
                  readOnly={!editable}
                  onChange={(value: FieldValue) => world.setField(entity.id, field.id, value)}
                />
              ))}
            </>
          }
          notesEditor={
            <section className="om-stack" aria-labelledby="world-sheet-text" style={{ gap: 8 }}>
              <h2 id="world-sheet-text" className="om-h4">
                {t('world.sheet.text')}
              </h2>
              {textShown ? (
                <Suspense fallback={<TextLoading label={t('world.sheet.textLoading')} />}>
                  <EntityText projectId={projectId} docId={entity.docId} language={language} readOnly={trashed || !editable} entities={mentions} onHold={onHold} />
                </Suspense>
              ) : (
                <TextLoading label={t('world.sheet.textLoading')} />
              )}
            </section>
          }
          relations={relations}
          onOpenRelation={(relation) => go((relation as (typeof relations)[number]).otherId)}
          onRemoveRelation={editable ? (relation) => relation.id !== undefined && world.removeRelation(relation.id) : undefined}
          removeRelationLabel={(relation) => t('world.relations.remove', { name: relation.name })}
          relationsFooter={
            editable && (
              <RelationForm
                choices={entities.filter((other) => other.id !== entity.id)}
                onAdd={(to, label) => world.addRelation({ from: entity.id, to, label })}
              />
            )
          }
          appearances={appearances.map((scene) => ({
            id: scene.id,
            title: scene.title.trim() || t('project.untitled.scene'),
            chapter: chapters.get(scene.id) ?? 1,
            label: scene.label,
          }))}
          appearanceHref={sceneHref}
          onOpenAppearance={openScene}
          showTags={false}
        />
      </div>
      {editable && editing && <TemplatesDialog world={world} version={worldVersion} initialId={editing.templateId} onClose={() => setEditing(null)} />}
      {editable && deleting && <DeleteEntityDialog name={name} onConfirm={deleteForever} onClose={() => setDeleting(false)} />}
    </ProjectFrame>
  );
}
