import { defineConfig } from 'vite';

// Two builds of one application:
// - the web build (`vite build`): served under /app with browser history;
// - the desktop build (`vite build --mode desktop`): loaded by the native
//   window from its own asset table, so every address is relative;
// - the window test (`vite build --mode window-test`): the desktop build of
//   the page in test/window, which the native test program embeds.
// The platform is a build constant: each build drops the other's code.
export default defineConfig(({ mode }) => {
  const windowTest = mode === 'window-test';
  const desktop = mode === 'desktop' || windowTest;
  return {
    ...(windowTest ? { root: 'test/window', envDir: '../..' } : {}),
    base: desktop ? './' : '/app/',
    define: {
      'import.meta.env.VITE_PLATFORM': JSON.stringify(desktop ? 'desktop' : 'web'),
      'import.meta.env.VITE_APP_VERSION': JSON.stringify(process.env['VITE_APP_VERSION'] ?? ''),
    },
    build: {
      outDir: windowTest ? '../../dist-window-test' : desktop ? 'dist-desktop' : 'dist',
      emptyOutDir: true,
      // The window's policy allows scripts by file and hash only: no inline
      // script may be emitted, and source maps are never requested.
      assetsInlineLimit: 0,
      sourcemap: false,
      target: 'es2022',
    },
    server: { port: 5173, strictPort: true },
  };
});
