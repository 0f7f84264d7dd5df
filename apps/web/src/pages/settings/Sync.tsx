import { placeholderPage } from '../placeholder';

export const SettingsSyncPage = placeholderPage('SettingsSyncPage');
