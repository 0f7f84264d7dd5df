import type { ReactNode } from 'react';

export interface ViewerBarProps {
  title: string;
  detail?: string;
  actions?: ReactNode;
}

/** The bar above a source: its title, a detail after " · ", and the actions at the right. */
export function ViewerBar({ title, detail, actions }: ViewerBarProps) {
  return (
    <div className="om-viewer-bar">
      <h2>
        <strong>
          <bdi>{title}</bdi>
        </strong>
        {detail !== undefined && detail !== '' && ` · ${detail}`}
      </h2>
      {actions !== undefined && <div className="om-viewer-bar-actions">{actions}</div>}
    </div>
  );
}
