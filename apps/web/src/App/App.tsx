import { usePlatform } from '../lib/platform';

/** The application's frame; its routes and screens come in with them. */
export function App() {
  const platform = usePlatform();
  return <main className="om-root" data-platform={platform.kind} data-version={platform.appVersion} />;
}
