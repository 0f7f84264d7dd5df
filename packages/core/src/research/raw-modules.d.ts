// Files imported as text (the bundler's "?raw" suffix).
declare module '*?raw' {
  const text: string;
  export default text;
}

declare module 'citeproc' {
  const CSL: unknown;
  export default CSL;
}
