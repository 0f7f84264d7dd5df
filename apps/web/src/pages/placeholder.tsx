// A screen whose own work has not landed yet: it names itself, so the frame
// around it (routes, guards, props) can be used and checked meanwhile.
import type { ReactElement } from 'react';

export function placeholderPage<P extends object = object>(name: string): (props: P) => ReactElement {
  function Placeholder(props: P) {
    return (
      <main className="om-root" data-page={name}>
        <h1>{name}</h1>
        <dl>
          {Object.entries(props).map(([key, value]) =>
            value === undefined ? null : (
              <div key={key}>
                <dt>{key}</dt>
                <dd>{String(value)}</dd>
              </div>
            ),
          )}
        </dl>
      </main>
    );
  }
  Placeholder.displayName = name;
  return Placeholder;
}
