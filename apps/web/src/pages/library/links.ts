import { isPlainClick } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import type { MouseEvent } from 'react';
import { useCallback } from 'react';
import { splitPath, useHref } from '../../lib/navigation';

export interface RouteLink {
  href: string;
  onClick: (event: MouseEvent) => void;
}

/** A link with a real address, so a modified click opens it elsewhere; a plain click stays in the router. */
export function useRouteLink(): (path: string) => RouteLink {
  const router = useRouter();
  const href = useHref();
  return useCallback(
    (path: string) => ({
      href: href(path),
      onClick: (event: MouseEvent) => {
        if (!isPlainClick(event)) return;
        event.preventDefault();
        const { path: to, search } = splitPath(path);
        void router.navigate({ to, search });
      },
    }),
    [router, href],
  );
}
