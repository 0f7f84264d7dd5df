import type { ReactNode } from 'react';

export interface PageHeadProps {
  title: ReactNode;
  sub?: ReactNode;
  overline?: ReactNode;
  actions?: ReactNode;
}

/** A page's heading block: overline, first-level title and sub-title, with its actions on the same line. */
export function PageHead({ title, sub, overline, actions }: PageHeadProps) {
  return (
    <div className="om-phead">
      <div>
        {overline !== undefined && <p className="om-overline om-muted">{overline}</p>}
        <h1 className="om-h1">{title}</h1>
        {sub !== undefined && <p className="om-muted">{sub}</p>}
      </div>
      {actions !== undefined && <div className="om-phead-actions">{actions}</div>}
    </div>
  );
}
