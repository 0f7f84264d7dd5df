import { placeholderPage } from '../placeholder';

export const OutlinerPage = placeholderPage<{ projectId: string }>('OutlinerPage');
