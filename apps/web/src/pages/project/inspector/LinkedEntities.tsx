import type { ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Icon } from '@ombrail/ui';
import { Link } from '@tanstack/react-router';
import { useWorld } from '../../../lib/hooks';
import { linkedEntities } from './inspector-model';
import { useNodeValue } from './useNodeValue';

export interface LinkedEntitiesProps {
  projectId: string;
  structure: ProjectStructure;
  nodeId: string;
  /** Asks the scene editor for its mention suggestion at the caret. */
  onLink?: () => void;
}

// A separator no entity id holds, so the mentions travel as one comparable text.
const JOIN = '\u0000';

/** The sheets the text mentions, as links; recomputed at each render (a few at most). */
export function LinkedEntities({ projectId, structure, nodeId, onLink }: LinkedEntitiesProps) {
  const t = useT();
  const { world } = useWorld(projectId);
  const mentions = useNodeValue(structure, nodeId, (node) => (node?.mentions ?? []).join(JOIN));
  const entities = linkedEntities(world, mentions === '' ? [] : mentions.split(JOIN));
  return (
    <div className="om-field">
      <span className="om-label">{t('ui.inspector.linked')}</span>
      <div className="om-row" style={{ gap: 6, flexWrap: 'wrap' }}>
        {entities.length === 0 && <span className="om-caption om-muted">{t('plan.links.none')}</span>}
        {entities.map((entity) => (
          <Link key={entity.id} to="/p/$projectId/entities/$entityId" params={{ projectId, entityId: entity.id }} className="om-tag om-tag--link">
            <Icon name={entity.icon} size={12} />
            {entity.name}
          </Link>
        ))}
        {onLink && (
          <button type="button" className="om-tag om-tag--add" onClick={onLink}>
            <Icon name="plus" size={12} />
            {t('plan.links.add')}
          </button>
        )}
      </div>
    </div>
  );
}
