import { defineConfig } from 'vite';

// Two builds of one application:
// - the web build (`vite build`): served under /app with browser history;
// - the desktop build (`vite build --mode desktop`): loaded by the native
//   window from its own asset table, so every address is relative.
// The platform is a build constant: each build drops the other's code.
export default defineConfig(({ mode }) => {
  const desktop = mode === 'desktop';
  return {
    base: desktop ? './' : '/app/',
    define: {
      'import.meta.env.VITE_PLATFORM': JSON.stringify(desktop ? 'desktop' : 'web'),
      'import.meta.env.VITE_APP_VERSION': JSON.stringify(process.env['VITE_APP_VERSION'] ?? ''),
    },
    build: {
      outDir: desktop ? 'dist-desktop' : 'dist',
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
