// React's rendering run once on a detached element, while the start waits on
// the native side: the engine compiles code the first time it runs, and the
// first screen's render would otherwise pay for it.
import { useEffect, useState } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';

function Sample({ label }: { label: string }) {
  // A state and an effect, as nearly every component of the first screen has.
  const [text] = useState(label);
  useEffect(() => undefined, []);
  return <span className="om-sr">{text}</span>;
}

/** Renders, commits and removes a small tree out of the page; the page sees nothing of it. */
export function warmRendering(): void {
  const root = createRoot(document.createElement('div'));
  flushSync(() =>
    root.render(
      <div>
        <Sample label="" />
      </div>,
    ),
  );
  root.unmount();
}
