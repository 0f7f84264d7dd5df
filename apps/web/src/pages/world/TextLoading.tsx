// A text on its way: two lines of skeleton, and its label for screen readers.
import { Skeleton } from '@ombrail/ui';

export function TextLoading({ label }: { label: string }) {
  return (
    <div className="om-stack" aria-busy="true" style={{ gap: 8 }}>
      <Skeleton />
      <Skeleton width="80%" />
      <span role="status" className="om-sr">
        {label}
      </span>
    </div>
  );
}
