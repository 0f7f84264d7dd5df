import react from '@vitejs/plugin-react';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { defaultClientConditions, defineConfig, loadEnv, type HtmlTagDescriptor, type IndexHtmlTransformContext, type Plugin } from 'vite';

type OutputBundle = NonNullable<IndexHtmlTransformContext['bundle']>;

const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]']);

/**
 * The desktop page's server base must name the account server: the page's
 * own origin there is the program's asset scheme, where no server answers.
 * It is https, or plain http to this machine only (a local account server).
 */
export function desktopServerBase(value: string | undefined): string {
  let url: URL;
  try {
    url = new URL(value ?? '');
  } catch {
    throw new Error(`VITE_API_BASE_URL must be the account server's https address, not ${JSON.stringify(value ?? '')}`);
  }
  if (url.protocol !== 'https:' && !(url.protocol === 'http:' && LOOPBACK.has(url.hostname))) {
    throw new Error(`VITE_API_BASE_URL must be https (or http to a loopback host): ${value}`);
  }
  return value!.replace(/\/+$/, '');
}

/** Directives a policy given in a meta element cannot carry: browsers ignore them there. */
const HEADER_ONLY = new Set(['frame-ancestors', 'report-uri', 'report-to', 'sandbox']);

/**
 * The desktop window's content security policy, as a meta element's text:
 * the account server is the page's own origin unless the build names
 * another.
 */
export function metaPolicy(csp: Record<string, string[]>, apiBase: string | undefined): string {
  const account = apiBase ? new URL(apiBase).origin : "'self'";
  return Object.entries(csp)
    .filter(([directive]) => !HEADER_ONLY.has(directive))
    .map(([directive, sources]) => [directive, ...new Set(sources.map((source) => source.replace('${ACCOUNT_ORIGIN}', account)))].join(' '))
    .join('; ');
}

/** The browser build's page carries the desktop page's policy. */
function browserPolicy(apiBase: string | undefined): Plugin {
  const config = JSON.parse(readFileSync(new URL('../desktop/ombrail.conf.json', import.meta.url), 'utf8'));
  const policy = metaPolicy(config.app.security.csp, apiBase);
  return {
    name: 'ombrail-browser-policy',
    apply: 'build',
    transformIndexHtml: () => [{ tag: 'meta', attrs: { 'http-equiv': 'Content-Security-Policy', content: policy }, injectTo: 'head-prepend' }],
  };
}

/** A build step adding to the page the links `links` picks from the finished bundle. */
function pageLinks(name: string, links: (bundle: OutputBundle) => HtmlTagDescriptor[]): Plugin {
  return {
    name,
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler: (_html, context) => links(context.bundle ?? {}),
    },
  };
}

/**
 * The upright faces of the interface's and the manuscript's fonts, fetched
 * with the page's first requests rather than once the first layout asks for
 * them: the first frame is then drawn in its own fonts, not drawn again when
 * they arrive.
 */
const preloadFonts = (base: string) =>
  pageLinks('ombrail-preload-fonts', (bundle) =>
    Object.keys(bundle)
      .filter((name) => /(^|\/)(inter|literata)-latin-wght-normal-[^/]*\.woff2$/.test(name))
      .map((name) => ({
        tag: 'link',
        attrs: { rel: 'preload', as: 'font', type: 'font/woff2', href: `${base}${name}`, crossorigin: '' },
        injectTo: 'head',
      })),
  );

/** The desktop platform's module, found by its source. */
const DESKTOP_PLATFORM = /[\\/]src[\\/]lib[\\/]platform[\\/]desktop\.ts$/;

/**
 * The modules a desktop start loads on demand before its first render: the
 * native platform's, and the local store's that it loads, each with what it
 * imports. They are fetched with the page's first requests, so the start
 * finds them loaded rather than asking for them one import after another.
 */
const preloadDesktopStart = (base: string) =>
  pageLinks('ombrail-preload-desktop-start', (bundle) => {
    const chunks = Object.values(bundle).filter((file) => file.type === 'chunk');
    const entry = chunks.find((chunk) => chunk.isEntry);
    const loaded = new Set([entry?.fileName, ...(entry?.imports ?? [])]);
    const wanted = new Set<string>();
    const add = (name: string) => {
      if (loaded.has(name) || wanted.has(name)) return;
      wanted.add(name);
      for (const child of chunks.find((chunk) => chunk.fileName === name)?.imports ?? []) add(child);
    };
    const platform = chunks.find((chunk) => chunk.facadeModuleId !== null && DESKTOP_PLATFORM.test(chunk.facadeModuleId));
    for (const name of platform ? [platform.fileName, ...platform.dynamicImports] : []) add(name);
    return [...wanted].map((name) => ({
      tag: 'link',
      attrs: { rel: 'modulepreload', crossorigin: '', href: `${base}${name}` },
      injectTo: 'body',
    }));
  });

/** The PDF library's script decoders for JPX and JBIG2 images, with their licences. */
export const PDF_DECODER_FILES = [
  'openjpeg_nowasm_fallback.js',
  'jbig2_nowasm_fallback.js',
  'LICENSE_OPENJPEG',
  'LICENSE_PDFJS_OPENJPEG',
  'LICENSE_JBIG2',
  'LICENSE_PDFJS_JBIG2',
];

/**
 * Serves the decoders at "pdfjs/" of the page's own origin (the desktop
 * build's asset table takes them from the output folder): WebAssembly is
 * never used, so these scripts are what draws such images.
 */
function pdfDecoders(): Plugin {
  const folder = join(dirname(createRequire(import.meta.url).resolve('pdfjs-dist/package.json')), 'wasm');
  const read = (name: string) => readFileSync(join(folder, name));
  return {
    name: 'ombrail-pdf-decoders',
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const name = /\/pdfjs\/([^/?#]+)(?:[?#]|$)/.exec(request.url ?? '')?.[1];
        if (name === undefined || !PDF_DECODER_FILES.includes(name)) return next();
        response.setHeader('Content-Type', name.endsWith('.js') ? 'text/javascript' : 'text/plain; charset=utf-8');
        response.end(read(name));
      });
    },
    generateBundle() {
      for (const name of PDF_DECODER_FILES) this.emitFile({ type: 'asset', fileName: `pdfjs/${name}`, source: read(name) });
    },
  };
}

/**
 * The page's first script (src/lib/last-frame/show-last-frame.js): it draws
 * the frame the page last kept before the application's code runs. It is
 * marked with the build, whose frame alone it draws: the names of every file
 * of the build, which change with any change of markup or style. A page
 * served from an absolute base (the web page) is also marked with its home
 * address, the library's; the desktop page routes by its address's hash.
 */
function lastFrame({ modulesLast, base }: { modulesLast: boolean; base: string }): Plugin {
  const source = () => readFileSync(join(import.meta.dirname, 'src/lib/last-frame/show-last-frame.js'), 'utf8');
  return {
    name: 'ombrail-last-frame',
    apply: 'build',
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'last-frame.js', source: source() });
    },
    transformIndexHtml: {
      order: 'post',
      handler(html, context) {
        const files = Object.keys(context.bundle ?? {}).sort().join('\n');
        const build = createHash('sha256').update(files).digest('hex').slice(0, 16);
        const home = base.startsWith('/') ? ` data-home="${base}"` : '';
        // The frame needs the style sheet and this script alone: they are
        // asked for first. The script runs once the page's root is parsed,
        // and the page paints the frame while the modules still arrive and
        // compile (they run after it, as modules do). The window asks for its
        // many modules after the frame's files; a browser finds them all at
        // once, and the modules in the head then come no later than before.
        const sheets = html.match(/<link rel="stylesheet"[^>]*>/g) ?? [];
        const moduleTags = /<(script type="module"[^>]*><\/script|link rel="modulepreload"[^>]*)>/g;
        const modules = modulesLast ? (html.match(moduleTags) ?? []) : [];
        const head = modulesLast ? html.replace(new RegExp(`\\s*${moduleTags.source}`, 'g'), '') : html;
        return head
          .replace(/\s*<link rel="stylesheet"[^>]*>/g, '')
          .replace('</title>', ['</title>', ...sheets].join('\n    '))
          .replace('</body>', [`<script src="${base}last-frame.js" data-build="${build}"${home}></script>`, ...modules, '</body>'].join('\n  '));
      },
    },
  };
}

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
  if (desktop) desktopServerBase(loadEnv(mode, import.meta.dirname, 'VITE_')['VITE_API_BASE_URL']);
  // Every address the build writes lies under this base: the plug-ins are given it.
  const base = desktop ? './' : '/app/';
  return {
    ...(windowTest ? { root: 'test/window', envDir: '../..' } : {}),
    plugins: desktop
      ? [react(), pdfDecoders(), preloadFonts(base), preloadDesktopStart(base), lastFrame({ modulesLast: true, base })]
      : [react(), pdfDecoders(), preloadFonts(base), browserPolicy(loadEnv(mode, import.meta.dirname, 'VITE_')['VITE_API_BASE_URL'] || undefined), lastFrame({ modulesLast: false, base })],
    base,
    // The interface's texts, one language per file: the page fetches the
    // writer's language only (@ombrail/i18n's `#catalogues`).
    resolve: { conditions: ['ombrail-catalogues-on-demand', ...defaultClientConditions] },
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
      rolldownOptions: {
        // The core package's modules only declare (no module runs anything on import): the first
        // page takes what it uses from them without the replicated-document library, which only
        // the workspace, loaded on demand, needs.
        treeshake: { moduleSideEffects: (id: string) => (/packages[\\/]core[\\/]src[\\/]/.test(id) ? false : undefined) },
        // The router's and the query cache's "use client" marks mean nothing to a page without server rendering.
        onwarn(warning, warn) {
          if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
        },
      },
    },
    server: { port: 5173, strictPort: true },
  };
});
