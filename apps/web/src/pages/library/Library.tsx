import { placeholderPage } from '../placeholder';

export const LibraryPage = placeholderPage<{ emailVerified?: "1" | "0" }>('LibraryPage');
