/** The window event that opens the command palette from anywhere. */
export const PALETTE_EVENT = 'ombrail:palette';

export function openCommandPalette(): void {
  window.dispatchEvent(new Event(PALETTE_EVENT));
}
