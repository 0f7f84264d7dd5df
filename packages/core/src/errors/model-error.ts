/**
 * A refused model call. `code` (also the message) is a stable snake_case
 * value that the screens turn into a catalogue text.
 */
export class ModelError extends Error {
  readonly code: string;
  constructor(code: string) {
    super(code);
    this.name = 'ModelError';
    this.code = code;
  }
}
