import { placeholderPage } from '../placeholder';

export const SettingsWritingPage = placeholderPage('SettingsWritingPage');
