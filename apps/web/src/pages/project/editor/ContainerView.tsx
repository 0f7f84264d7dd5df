// The middle of the editor page for a part, chapter, folder or root: its
// title and synopsis, and its contents as links to their own pages. A role
// that does not edit the structure reads them and changes nothing.
import type { BinderNodeData, NodeType, ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Button, EmptyState, Icon, Input, StatusDot, Textarea, type IconName } from '@ombrail/ui';
import { Link } from '@tanstack/react-router';
import { branchWords, canRestore, findTreeNode, inTrash, isTextNode, textChildType } from '../../../project/frame/model';
import type { BinderActions } from '../../../project/binder/useBinderActions';
import { useStructureVersion } from '../../../project/frame/structure-hooks';
import { usePacedFields } from '../../../lib/hooks';
import { reportBackgroundError } from '../../../lib/local';

export const NODE_ICONS: Readonly<Record<NodeType, IconName>> = {
  manuscript: 'book-open',
  research: 'book-marked',
  trash: 'trash-2',
  part: 'book',
  chapter: 'folder',
  folder: 'folder',
  scene: 'file-text',
  note: 'sticky-note',
};

export interface ContainerViewProps {
  projectId: string;
  structure: ProjectStructure;
  node: BinderNodeData;
  actions: BinderActions;
}

export function ContainerView({ projectId, structure, node, actions }: ContainerViewProps) {
  const t = useT();
  // Its contents follow every change of the tree; the page around it does not.
  useStructureVersion(structure);
  const untitled = t('project.untitled.scene');
  const branch = findTreeNode(structure.tree(), node.id);
  const children = branch?.children ?? [];
  const trashed = inTrash(structure, node.id);
  const { editable } = actions;
  const kind = trashed || !editable ? null : textChildType(structure, node);
  const showWords = node.type !== 'trash' && node.type !== 'research';

  const add =
    kind === null ? null : (
      <Button variant="secondary" size="sm" icon="plus" onClick={() => actions.create(kind, { parentId: node.id, beforeId: null })}>
        {t(`project.add.${kind}`)}
      </Button>
    );

  return (
    <div className="om-stack" style={{ maxWidth: 760, margin: '0 auto', padding: '24px 16px' }}>
      <header className="om-phead">
        <div>
          <div className="om-overline om-muted">{t(`project.types.${node.type}`)}</div>
          <h1 className="om-serif">{node.title.trim() || untitled}</h1>
          {showWords && branch && <p className="om-caption om-muted">{t('common.words', { n: branchWords(branch) })}</p>}
        </div>
        {children.length > 0 && add && <div className="om-phead-actions">{add}</div>}
      </header>

      {!trashed && (
        <ContainerFields key={node.id} structure={structure} node={node} editable={editable} />
      )}

      {/* A scene or note whose text is not there yet has no contents to list. */}
      {isTextNode(node) ? null : children.length === 0 ? (
        node.type === 'manuscript' ? (
          <EmptyState icon="feather" title={t('project.container.emptyManuscript')} action={add ?? undefined}>
            {t('project.container.emptyManuscriptText')}
          </EmptyState>
        ) : (
          <EmptyState icon={NODE_ICONS[node.type]} title={t(`project.container.empty.${node.type}`)} action={add ?? undefined} />
        )
      ) : (
        <section className="om-stack" style={{ gap: 4 }}>
          <h2 className="om-overline om-muted">{t('project.container.contents', { n: children.length })}</h2>
          {children.map((child) => {
            const title = child.title.trim() || untitled;
            const words = child.type === 'scene' || child.type === 'note' ? child.words : child.type === 'research' ? null : branchWords(child);
            return (
              <div key={child.id} style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
                <Link
                  className="om-side-item om-grow"
                  style={{ minHeight: 44 }}
                  to={'/p/$projectId/n/$nodeId'}
                  params={{ projectId, nodeId: child.id }}
                >
                  <Icon name={NODE_ICONS[child.type]} size={16} />
                  <span className="om-grow">{title}</span>
                  {child.type === 'scene' && <StatusDot status={child.status} label={false} />}
                  {words !== null && <span className="om-num om-caption">{t('common.words', { n: words })}</span>}
                </Link>
                {editable && canRestore(structure, child.id) && (
                  <Button
                    variant="secondary"
                    size="sm"
                    icon="undo-2"
                    aria-label={t('project.binder.restoreTitle', { title })}
                    onClick={() => actions.restore(child.id)}
                  >
                    {t('project.binder.restore')}
                  </Button>
                )}
              </div>
            );
          })}
        </section>
      )}
    </div>
  );
}

/** The node's title and synopsis, written paced: a key never waits for the structure's readers. */
function ContainerFields({ structure, node, editable }: { structure: ProjectStructure; node: BinderNodeData; editable: boolean }) {
  const t = useT();
  const [fields, change] = usePacedFields({ title: node.title, synopsis: node.synopsis }, (patch) => {
    try {
      structure.updateNode(node.id, patch);
    } catch (error) {
      // The node went meanwhile (another device): nothing left to write.
      reportBackgroundError(error);
    }
  });
  return (
    <div className="om-card">
      <Input
        label={t('project.container.title')}
        value={fields.title}
        readOnly={!editable}
        onChange={(event) => editable && change({ title: event.target.value })}
      />
      <Textarea
        label={t('project.container.synopsis')}
        serif
        rows={3}
        value={fields.synopsis}
        readOnly={!editable}
        onChange={(event) => editable && change({ synopsis: event.target.value })}
      />
    </div>
  );
}
