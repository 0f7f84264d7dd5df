import { useT } from '@ombrail/i18n/react';
import type { MouseEvent, ReactNode } from 'react';
import { IconButton } from '../base/actions';
import { Logo } from '../base/brand';
import { AvatarStack } from '../base/display';
import { SyncIndicator } from '../base/feedback';
import { Breadcrumb, type BreadcrumbItem } from '../base/navigation';
import { Icon } from '../Icon';
import type { Person, SyncState } from '../types';
import { isPlainClick } from './nav';

export interface MobileTopBarProps {
  title?: ReactNode;
  sub?: ReactNode;
  /** False on a root screen: the logotype stands in place of the back link. */
  back?: boolean;
  backHref?: string;
  onBack?: () => void;
  actions?: ReactNode;
}

export function MobileTopBar({ title, sub, back = true, backHref = '#', onBack, actions }: MobileTopBarProps) {
  const t = useT();
  return (
    <header className="om-mtop">
      {back ? (
        <a
          className="om-plain-btn"
          href={backHref}
          aria-label={t('ui.mobileTopBar.back')}
          onClick={
            onBack === undefined
              ? undefined
              : (event) => {
                  // A modified click keeps the link's own behaviour (a new window, a new tab).
                  if (!isPlainClick(event)) return;
                  event.preventDefault();
                  onBack();
                }
          }
        >
          <Icon name="arrow-left" size={22} />
        </a>
      ) : (
        <Logo height={22} />
      )}
      <div className="om-mtop-title">
        {title !== undefined && <strong>{title}</strong>}
        {sub !== undefined && <span className="om-caption om-muted">{sub}</span>}
      </div>
      {actions !== undefined && <div className="om-mtop-actions">{actions}</div>}
    </header>
  );
}

export interface ProjectTopBarProps {
  crumbs: readonly BreadcrumbItem[];
  sync?: SyncState;
  presence?: boolean;
  people?: readonly Person[];
  actions?: ReactNode;
  /** Why sync failed, shown beside the state. */
  syncDetail?: string | undefined;
  binderToggle?: boolean;
  binderOpen?: boolean;
  onToggleBinder?: () => void;
  /** Given: a plain click on a crumb hands its address to the router instead. */
  onCrumbNavigate?: (href: string) => void;
}

export function ProjectTopBar({
  crumbs,
  sync = 'synced',
  presence = true,
  people = [],
  actions,
  syncDetail,
  binderToggle = true,
  binderOpen = false,
  onToggleBinder,
  onCrumbNavigate,
}: ProjectTopBarProps) {
  const t = useT();
  const online = people.filter((person) => person.online === true);
  const onCrumbClick = (event: MouseEvent<HTMLDivElement>) => {
    const link = (event.target as Element).closest('a');
    if (onCrumbNavigate === undefined || link === null || !isPlainClick(event)) return;
    event.preventDefault();
    onCrumbNavigate(link.getAttribute('href') ?? '#');
  };
  return (
    <header className="om-ptop">
      {binderToggle && (
        <IconButton
          icon="panel-left"
          size="sm"
          className="om-ptop-binder"
          label={t('ui.projectTopBar.toggleBinder')}
          pressed={binderOpen}
          onClick={onToggleBinder}
        />
      )}
      <div className="om-grow" onClick={onCrumbClick}>
        <Breadcrumb items={crumbs} />
      </div>
      <SyncIndicator state={sync} detail={syncDetail} />
      {presence && online.length > 0 && <AvatarStack people={online} size={26} />}
      {actions !== undefined && <div className="om-ptop-actions">{actions}</div>}
    </header>
  );
}
