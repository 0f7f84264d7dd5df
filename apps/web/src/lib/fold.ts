/** Text for matching a typed query: canonical decomposition, combining marks removed, lower case by the locale's rules. */
export function fold(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLocaleLowerCase();
}
